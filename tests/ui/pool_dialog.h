#pragma once
// The window against a scripted adb runner and a ledger file of the test's own, with a pool:
// what the batch and the board tests start from.
#include <memory>
#include <string>
#include <vector>

#include "gate_runner.h"
#include "ledger/locked_ledger.h"
#include "started_dialog.h"
#include "temp_folder.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::testing {

using Strings = std::vector<std::string>;
using Row = std::vector<std::string>;

inline std::string Serial(int n) {
    const std::string text = std::to_string(n);
    return std::string(32 - text.size(), 'A') + text;
}

struct BatchDialog {
    test::TempFolder folder;
    std::unique_ptr<ledger::Ledger> store;
    std::shared_ptr<ledger::LockedLedger> locked;  // store, as the window's threads share it
    std::shared_ptr<FakeLedger> book = std::make_shared<FakeLedger>();
    std::shared_ptr<GateRunner> runner = std::make_shared<GateRunner>();
    FakeDialogView view;
    FakeServices services;
    std::unique_ptr<CQuenlorDlg> dialog;

    explicit BatchDialog(int poolSize, bool keepsPool = true, Settings stored = {}) {
        store = ledger::OpenLedger((folder.Path() / "ledger.db").string());
        Strings serials;
        for (int n = 1; n <= poolSize; ++n) {
            serials.push_back(Serial(n));
        }
        store->ImportSerials(serials);
        locked = std::make_shared<ledger::LockedLedger>(*store);
        if (keepsPool) {
            book->PoolStore = locked;
        }
        services.Settings->Stored = stored;
        services.Ledger = book;
        DialogServices wired = services.Wire();
        wired.Runner = runner;
        wired.Probes = std::make_shared<OpenProber>();
        wired.EndChildren = [runner = runner] { runner->EndAll(); };
        dialog = std::make_unique<CQuenlorDlg>(view, wired);
        dialog->OnInitDialog();
        view.AnswerYes = true;
    }

    // A result row as the scan lists it; an empty port for a host that only answered the echo.
    // A scan that finds these boxes, in the order added.
    void AddRow(const std::string& address, const std::string& equipment,
                const std::string& port = "5555", const std::string& boxId = "") {
        listed.push_back(
            {std::to_string(listed.size() + 1), address, port, equipment, "", "", boxId});
        ListResultRows(view, services, *dialog, listed);
    }
    std::vector<Row> listed;
    void Burn() {
        dialog->OnBatchBurn();
        ASSERT_TRUE(view.PumpUntil([&] { return !dialog->BatchRunning(); }));
    }
    Strings States() {
        Strings states;
        for (const Row& row : view.Rows[kIdResultList]) {
            states.push_back(row.size() > kResultStateColumn ? row[kResultStateColumn] : "");
        }
        return states;
    }
    std::vector<ledger::LedgerRecord> Records() { return locked->RecordsSince(""); }
    ledger::PoolCounts Counts() { return locked->Counts(); }
    bool Sent(const std::string& text) {
        for (const std::string& line : runner->Script.Lines()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

inline Settings NoReadBack() {
    Settings stored;
    stored.VerifyAfterWrite = 0;
    return stored;
}

}  // namespace quenlor::ui::testing
