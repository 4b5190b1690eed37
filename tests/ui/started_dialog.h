#pragma once
// The dialog as every dialog test begins with it: started against the fake view and services.
#include <memory>

#include "fake_dialog_view.h"
#include "fake_services.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::testing {

struct StartedDialog {
    FakeDialogView view;
    FakeServices services;
    std::unique_ptr<CQuenlorDlg> dialog;

    explicit StartedDialog(const Settings& stored = {}) {
        services.Settings->Stored = stored;
        dialog = std::make_unique<CQuenlorDlg>(view, services.Wire());
        dialog->OnInitDialog();
    }
};

}  // namespace quenlor::ui::testing
