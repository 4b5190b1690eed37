#pragma once
// The two lists' rows as the controller keeps them: the view draws them and keeps nothing the
// controller reads back. The result list's rows may be sorted by the operator; each keeps the
// number the scan gave it, by which the controller finds it (DialogView::RowKeyAt).
#include <string>

#include "discovery/device_probe.h"
#include "ledger/ledger.h"

namespace quenlor::ui {

// The result list's columns, in the one order the controller draws them.
enum ResultColumn : int {
    kColumnNumber = 0,  // the number the scan gave the row; it stays with the row when sorted
    kColumnAddress,
    kColumnPort,
    kColumnEquipment,
    kColumnBuildId,
    kColumnModel,
    kColumnState,  // each box's state in a batch
    kColumnBoxId,  // the box's hardware identity, narrow: the operator widens it to read it whole
};
inline constexpr int kResultStateColumn = kColumnState;
// The serial list's columns: its number, the serial as the list file gave it, and its mark
// (未用, 已烧写, 待处理...).
enum SerialColumn : int { kSerialColumnNumber = 0, kSerialColumnSerial, kSerialColumnMark };

// One row of the result list as the controller keeps it: what the scan found, and the
// batch's word on the box. The view only draws it.
struct ResultRow {
    int Number = 0;  // from 1; results_[Number - 1]
    DeviceRecord Record;
    std::string State;
};
// Where a serial of the list stands: no mark without a ledger (only this session's burns are
// known then), else as the ledger and the pool have it.
enum class ListMark {
    None,
    Unused,   // 未用
    Burnt,    // 已烧写
    Failed,   // 失败: its last burn failed, and the pool does not hold it
    Invalid,  // 无效: no serial the pool takes; a pick of it could never burn
    Held,     // 待处理: the pool holds it for the box its failed burn went to
};
const char* ListMarkText(ListMark mark);

// One row of the serial list: the line as the list file gave it, its mark, and while the pool
// holds the serial the box it is bound to.
struct SerialRow {
    std::string Line;
    ListMark Mark = ListMark::None;
    ledger::BoxRef HeldFor;
};

}  // namespace quenlor::ui
