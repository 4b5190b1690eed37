#pragma once
// The dialog as every dialog test begins with it: started against the fake view and services.
#include <memory>
#include <string>
#include <vector>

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

    // The serial list's state column, top to bottom.
    std::vector<std::string> Marks() {
        std::vector<std::string> marks;
        for (const auto& row : view.Rows[kIdSerialList]) {
            marks.push_back(row.size() > 2 ? row[2] : "");
        }
        return marks;
    }
};

}  // namespace quenlor::ui::testing
