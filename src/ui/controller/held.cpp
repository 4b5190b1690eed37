// Held serials in the serial list: a serial the pool holds (its burn sent it to a box and
// failed) is marked 待处理, and the operator settles it from the list's menu, after checking
// the box: 释放 returns it to the pool, 作废 takes it out for good.
#include <algorithm>
#include <string>
#include <vector>

#include "burn/serial_rules.h"
#include "ledger/held_release.h"
#include "ui/quenlor_dlg.h"
#include "ui/serial_input.h"

namespace quenlor::ui {
namespace {

std::string BoxText(const ledger::BoxRef& box) {
    return box.Address.empty() ? std::string("(未知)")
                               : box.Address + ":" + std::to_string(box.Port);
}

}  // namespace

std::optional<std::string> CQuenlorDlg::SelectedHeldSerial() {
    const std::vector<int> rows = view_.SelectedRows(kIdSerialList);
    const SerialRow* row = rows.size() == 1 ? SerialRowAt(rows.front()) : nullptr;
    if (!LedgerOpen() || row == nullptr || row->Mark != ListMark::Held) {
        return std::nullopt;
    }
    return ListedSerial(row->Line);
}

void CQuenlorDlg::SettleHeld(const std::string& serial, bool retire) {
    // The box it went to, as the pool has it now: the mark may be older than another bench's
    // word on it.
    const std::vector<ledger::PoolEntry> held = services_.Ledger->HeldSerials();
    const auto entry = std::find_if(held.begin(), held.end(), [&](const ledger::PoolEntry& e) {
        return ledger::PoolKey(e.Serial) == ledger::PoolKey(serial);
    });
    if (entry == held.end()) {
        MarkSerialRows();
        view_.ShowMessage(ledger::NotHeldText(serial), MessageKind::Warning);
        return;
    }
    const std::string question = retire ? "作废串号 " + entry->Serial + "? 作废后不再使用。"
                                        : "释放串号 " + entry->Serial + " (MAC " +
                                              SerialToMac(entry->Serial) + ")? 请先确认机顶盒 " +
                                              BoxText(entry->Box) + " 上没有此串号和 MAC。";
    if (!view_.AskYesNo(question)) {
        return;
    }
    const std::string error = retire ? services_.Ledger->Retire(entry->Serial, kRetireReason)
                                     : services_.Ledger->ReleaseHeld(entry->Serial, kReleaseReason);
    MarkSerialRows();
    if (!error.empty()) {
        view_.ShowMessage(std::string(retire ? "作废" : "释放") + "失败：" + error,
                          MessageKind::Warning);
        return;
    }
    ShowOutcome(std::string(retire ? "已作废串号 " : "已释放串号 ") + entry->Serial, "");
}

}  // namespace quenlor::ui
