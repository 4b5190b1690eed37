// The burn ledger in the window: the imported list's marks and the pool, the reuse question,
// the move to the next unused serial after a success, and a ledger that could not be opened.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "burn/serial_rules.h"
#include "ledger/ledger_text.h"
#include "ui/quenlor_dlg.h"
#include "ui/serial_input.h"

namespace quenlor::ui {

namespace {

ListMark MarkOf(ledger::SerialMark mark) {
    switch (mark) {
        case ledger::SerialMark::Burnt:
            return ListMark::Burnt;
        case ledger::SerialMark::Failed:
            return ListMark::Failed;
        case ledger::SerialMark::Unused:
            break;
    }
    return ListMark::Unused;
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
    for (const SerialRow& row : serials_) {
        serials.push_back(ListedSerial(row.Line));
    }
    const std::vector<ledger::SerialMark> marks = services_.Ledger->Marks(serials);
    // What may sit on a box outweighs what the records say of the serial (its burn failed).
    std::map<std::string, ledger::BoxRef> held;
    for (const ledger::PoolEntry& entry : services_.Ledger->HeldSerials()) {
        held[ledger::PoolKey(entry.Serial)] = entry.Box;
    }
    for (std::size_t row = 0; row < marks.size() && row < serials_.size(); ++row) {
        SerialRow& listed = serials_[row];
        if (listed.Mark == ListMark::Invalid) {
            continue;
        }
        const auto holding = held.find(ledger::PoolKey(serials[row]));
        listed.Mark = holding != held.end() ? ListMark::Held : MarkOf(marks[row]);
        listed.HeldFor = holding != held.end() ? holding->second : ledger::BoxRef{};
        ShowSerialMark(row);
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
    const auto burnt = std::find_if(serials_.begin(), serials_.end(), [&](const SerialRow& row) {
        return ledger::PoolKey(ListedSerial(row.Line)) == key;
    });
    if (burnt == serials_.end()) {
        return;  // typed by hand: not in the list
    }
    const auto at = static_cast<std::size_t>(burnt - serials_.begin());
    if (outcome == WriteOutcome::Failed) {
        if (burnt->Mark != ListMark::Burnt && burnt->Mark != ListMark::Held) {
            burnt->Mark = ListMark::Failed;
            ShowSerialMark(at);
        }
        return;
    }
    burnt->Mark = ListMark::Burnt;
    ShowSerialMark(at);
    if (!moveToNext) {
        return;
    }
    // Unmarked rows count as unused: without a ledger only this session's burns are known.
    for (std::size_t row = at + 1; row < serials_.size(); ++row) {
        const ListMark mark = serials_[row].Mark;
        if (mark == ListMark::None || mark == ListMark::Unused) {
            FillSerialField(ListedSerial(serials_[row].Line));
            view_.SelectRow(kIdSerialList, static_cast<int>(row));
            return;
        }
    }
}

}  // namespace quenlor::ui
