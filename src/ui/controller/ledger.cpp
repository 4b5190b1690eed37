// The burn ledger in the window: the imported list's marks and the pool, the reuse question,
// the move to the next unused serial after a success, and a ledger that could not be opened.
#include <set>
#include <string>
#include <vector>

#include "burn/serial_rules.h"
#include "ledger/ledger_text.h"
#include "ui/quenlor_dlg.h"
#include "ui/serial_input.h"

namespace quenlor::ui {

namespace {

const char* MarkText(ledger::SerialMark mark) {
    switch (mark) {
        case ledger::SerialMark::Burnt:
            return kMarkBurnt;
        case ledger::SerialMark::Failed:
            return kMarkFailed;
        case ledger::SerialMark::Unused:
            break;
    }
    return kMarkUnused;
}

}  // namespace

void CQuenlorDlg::SayIfLedgerUnavailable() {
    if (!services_.Ledger) {
        return;
    }
    if (services_.Ledger->LocationCarriesPassword()) {
        view_.ShowMessage(kMsgLedgerPasswordInLocation, MessageKind::Warning);
    }
    // On the status line until the first outcome: said at every start, without a box to close.
    if (services_.Ledger->ServerUnverified()) {
        view_.SetText(kIdStatusOutcome, kMsgLedgerTlsUnchecked);
    }
    ledgerError_ = services_.Ledger->OpenError();
    if (!ledgerError_.empty()) {
        view_.ShowMessage(std::string(kMsgLedgerUnavailable) + "\n" + ledgerError_,
                          MessageKind::Stop);
    }
}

std::optional<ledger::PoolImport> CQuenlorDlg::PoolAndMarkSerialRows(
    const std::vector<std::string>& lines) {
    if (!LedgerOpen()) {
        return std::nullopt;
    }
    const std::optional<ledger::PoolImport> pooled = services_.Ledger->AddToPool(lines);
    MarkSerialRows();
    return pooled;
}

void CQuenlorDlg::MarkSerialRows() {
    if (!LedgerOpen()) {
        return;
    }
    // Called after everything that moves serials in the pool: the board's count follows too.
    ShowPoolCount();
    std::vector<std::string> serials;
    for (int row = 0; row < view_.RowCount(kIdSerialList); ++row) {
        serials.push_back(ListedSerial(view_.GetCellText(kIdSerialList, row, kSerialColumnSerial)));
    }
    const std::vector<ledger::SerialMark> marks = services_.Ledger->Marks(serials);
    // What may sit on a box outweighs what the records say of the serial (its burn failed).
    std::set<std::string> held;
    for (const ledger::PoolEntry& entry : services_.Ledger->HeldSerials()) {
        held.insert(ledger::PoolKey(entry.Serial));
    }
    for (std::size_t row = 0; row < marks.size() && row < serials.size(); ++row) {
        const int at = static_cast<int>(row);
        if (view_.GetCellText(kIdSerialList, at, kSerialColumnMark) != kMarkInvalid) {
            view_.SetCellText(
                kIdSerialList, at, kSerialColumnMark,
                held.contains(ledger::PoolKey(serials[row])) ? kMarkHeld : MarkText(marks[row]));
        }
    }
}

bool CQuenlorDlg::ConfirmReuse(const std::string& serial, bool& reuse) {
    reuse = false;
    if (!LedgerOpen() || serial.size() != kSerialLength || !IsHexSerial(serial)) {
        return true;
    }
    const std::optional<ledger::LedgerRecord> earlier = services_.Ledger->FindSucceeded(serial);
    if (!earlier) {
        return true;
    }
    reuse = view_.AskYesNo(ledger::ReuseQuestion(*earlier, services_.LocalTime));
    if (!reuse) {
        MarkSerialRows();  // the list shows the serial's burn that the question just named
    }
    return reuse;
}

void CQuenlorDlg::AfterBurnInList(const std::string& serial, WriteOutcome outcome,
                                  bool moveToNext) {
    if (outcome == WriteOutcome::InvalidSerial) {
        return;
    }
    const std::string key = ledger::PoolKey(serial);
    const int rows = view_.RowCount(kIdSerialList);
    int burnt = -1;
    for (int row = 0; row < rows && burnt < 0; ++row) {
        if (ledger::PoolKey(
                ListedSerial(view_.GetCellText(kIdSerialList, row, kSerialColumnSerial))) == key) {
            burnt = row;
        }
    }
    if (burnt < 0) {
        return;  // typed by hand: not in the list
    }
    if (outcome == WriteOutcome::Failed) {
        const std::string mark = view_.GetCellText(kIdSerialList, burnt, kSerialColumnMark);
        if (mark != kMarkBurnt && mark != kMarkHeld) {
            view_.SetCellText(kIdSerialList, burnt, kSerialColumnMark, kMarkFailed);
        }
        return;
    }
    view_.SetCellText(kIdSerialList, burnt, kSerialColumnMark, kMarkBurnt);
    if (!moveToNext) {
        return;
    }
    // Unmarked rows count as unused: without a ledger only this session's burns are known.
    for (int row = burnt + 1; row < rows; ++row) {
        const std::string mark = view_.GetCellText(kIdSerialList, row, kSerialColumnMark);
        if (mark.empty() || mark == kMarkUnused) {
            FillSerialField(
                ListedSerial(view_.GetCellText(kIdSerialList, row, kSerialColumnSerial)));
            view_.SelectRow(kIdSerialList, row);
            return;
        }
    }
}

}  // namespace quenlor::ui
