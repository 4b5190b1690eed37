// The ledger page (烧写记录): the records as the operator filters them, newest first in local
// time, the counts per model, the pool's figures and its held serials with 释放 and 作废.
#include <string>
#include <vector>

#include "ledger/ledger_text.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {

void CQuenlorDlg::OnLedgerFilter(const LedgerFilter& filter) {
    ledgerFilter_ = filter;
    ShowLedgerPage();
}

void CQuenlorDlg::ShowLedgerPage() {
    if (boardView_ == nullptr) {
        return;
    }
    if (!LedgerOpen()) {
        ledgerShown_.clear();
        boardView_->ShowLedgerRows({});
        boardView_->ShowLedgerSummary(
            services_.Ledger ? kMsgLedgerUnavailable + ledgerError_ : "烧写记录未启用", "");
        boardView_->ShowHeldSerials({}, {});
        return;
    }
    // All of them: "today" is the operator's local day, which the store's UTC times cannot
    // select by prefix.
    const std::optional<std::vector<ledger::LedgerRecord>> records =
        services_.Ledger->RecordsSince("");
    ledgerShown_ =
        records ? ShownRecords(*records, ledgerFilter_, services_.LocalDate(), services_.LocalTime)
                : std::vector<ledger::LedgerRecord>{};
    boardView_->ShowLedgerRows(LedgerPageRows(ledgerShown_, services_.LocalTime));
    boardView_->ShowLedgerSummary(records ? PerModelLine(ledgerShown_) : "烧写记录无法读取",
                                  PoolLine(services_.Ledger->Counts()));
    std::vector<std::string> serials;
    std::vector<std::string> lines;
    for (const ledger::PoolEntry& entry : services_.Ledger->HeldSerials()) {
        serials.push_back(entry.Serial);
        lines.push_back(HeldLine(entry, services_.LocalTime));
    }
    boardView_->ShowHeldSerials(serials, lines);
}

void CQuenlorDlg::OnLedgerExport() {
    if (ledgerShown_.empty()) {
        view_.ShowMessage("没有可导出的记录", MessageKind::Info);
        return;
    }
    const std::string path = view_.AskSavePath(ExportName(kLedgerCsvSuggestedName));
    if (path.empty()) {
        return;
    }
    // A spreadsheet opens it: a cell that would read as a formula, and a serial, MAC or address
    // it would turn into a number, are kept as text.
    const std::string error = SaveExport(
        path, ledger::FormatRecordsSpreadsheetCsv(ledgerShown_, SpreadsheetIdentifierQuote),
        LedgerSheet(ledgerShown_));
    if (!error.empty()) {
        view_.ShowMessage(error, MessageKind::Stop);
        return;
    }
    ShowOutcome("已导出 " + std::to_string(ledgerShown_.size()) + " 条记录：" + path, "");
}

void CQuenlorDlg::OnHeldSettle(const std::string& serial, bool retire) {
    if (!LedgerOpen()) {
        return;
    }
    SettleHeld(serial, retire);
    ShowLedgerPage();
}

}  // namespace quenlor::ui
