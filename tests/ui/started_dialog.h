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

    explicit StartedDialog(const Settings& stored = {},
                           std::shared_ptr<FakeLedger> ledger = nullptr) {
        services.Settings->Stored = stored;
        services.Ledger = std::move(ledger);
        dialog = std::make_unique<CQuenlorDlg>(view, services.Wire());
        dialog->OnInitDialog();
    }
};

}  // namespace quenlor::ui::testing
