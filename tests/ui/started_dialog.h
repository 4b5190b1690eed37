#pragma once
// The dialog as every dialog test begins with it: started against the fake view and services.
#include <memory>
#include <string>
#include <vector>

#include "fake_dialog_view.h"
#include "fake_services.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::testing {

// The result list as a scan leaves it and the operator's sort shows it: each row's cells
// (number, address, port, equipment, build id, model) in the order given, the numbers 1 to N.
inline void ListResultRows(FakeDialogView& view, FakeServices& services, CQuenlorDlg& dialog,
                           const std::vector<std::vector<std::string>>& rows) {
    std::vector<DeviceRecord> found(rows.size());
    for (const auto& cells : rows) {
        auto cell = [&](std::size_t i) { return i < cells.size() ? cells[i] : std::string(); };
        found.at(static_cast<std::size_t>(std::stoi(cells.at(0)) - 1)) = {
            true, cell(1), cell(2), cell(3), cell(4), cell(5), cell(6)};
    }
    // The scan came before whatever the test looks at: its log, writes and addresses go.
    const std::size_t logged = view.Log.size();
    const std::size_t written = services.Settings->Writes().size();
    const std::vector<std::string> addresses = services.Scans->LastAddresses;
    services.Scans->Listed = found;
    services.Scans->Found.clear();
    dialog.OnScan();
    view.PumpUntil([&] { return !dialog.ScanRunning(); });
    services.Scans->Listed.clear();
    services.Scans->LastAddresses = addresses;
    services.Settings->KeepWrites(written);
    view.Log.resize(logged);
    auto& shown = view.Rows[kIdResultList];
    std::vector<std::vector<std::string>> sorted;
    for (const auto& cells : rows) {
        for (const auto& row : shown) {
            if (row.at(0) == cells.at(0)) {
                sorted.push_back(row);
            }
        }
    }
    shown = sorted;
}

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

    void ListRows(const std::vector<std::vector<std::string>>& rows) {
        ListResultRows(view, services, *dialog, rows);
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
