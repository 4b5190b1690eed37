// The two lists' rows as the controller keeps them: the scan's (ResultRow), found where the view
// shows each now that the operator may have sorted them, and the serial list's (SerialRow).
#include <string>

#include "ui/quenlor_dlg.h"

namespace quenlor::ui {

const ResultRow* CQuenlorDlg::ResultShownAt(int row) {
    if (row < 0 || row >= view_.RowCount(kIdResultList)) {
        return nullptr;
    }
    const int number = view_.RowKeyAt(kIdResultList, row);
    if (number < 1 || number > static_cast<int>(results_.size())) {
        return nullptr;
    }
    return &results_[static_cast<std::size_t>(number - 1)];
}

int CQuenlorDlg::ShownRowOf(int number) {
    for (int row = 0; row < view_.RowCount(kIdResultList); ++row) {
        if (view_.RowKeyAt(kIdResultList, row) == number) {
            return row;
        }
    }
    return -1;
}

void CQuenlorDlg::AddResultRow(int number, const DeviceRecord& record) {
    // Numbered from 1 as they are found; a slot stays empty until its row comes.
    if (number < 1) {
        return;
    }
    if (results_.size() < static_cast<std::size_t>(number)) {
        results_.resize(static_cast<std::size_t>(number));
    }
    results_[static_cast<std::size_t>(number - 1)] = {number, record, {}};
    const int row = number - 1;
    view_.InsertRow(kIdResultList, row, std::to_string(number));
    view_.SetCellText(kIdResultList, row, kColumnAddress, record.Address);
    view_.SetCellText(kIdResultList, row, kColumnPort, record.Port);
    view_.SetCellText(kIdResultList, row, kColumnEquipment, record.Equipment);
    view_.SetCellText(kIdResultList, row, kColumnBuildId, record.BuildId);
    view_.SetCellText(kIdResultList, row, kColumnModel, record.Model);
    view_.SetCellText(kIdResultList, row, kColumnBoxId, record.BoxId);
}

void CQuenlorDlg::AddSerialRow(const std::string& line, ListMark mark) {
    const std::size_t index = serials_.size();
    serials_.push_back({line, mark, {}});
    const int row = static_cast<int>(index);
    view_.InsertRow(kIdSerialList, row, std::to_string(row + 1));
    view_.SetCellText(kIdSerialList, row, kSerialColumnSerial, line);
    ShowSerialMark(index);
}

void CQuenlorDlg::ShowSerialMark(std::size_t index) {
    const ListMark mark = serials_.at(index).Mark;
    // A row never marked has no mark cell, as a list read without a ledger shows it.
    if (mark != ListMark::None) {
        view_.SetCellText(kIdSerialList, static_cast<int>(index), kSerialColumnMark,
                          ListMarkText(mark));
    }
}

const SerialRow* CQuenlorDlg::SerialRowAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= serials_.size()) {
        return nullptr;
    }
    return &serials_[static_cast<std::size_t>(row)];
}

void CQuenlorDlg::ClearSerialRows() {
    serials_.clear();
    view_.DeleteAllRows(kIdSerialList);
}

}  // namespace quenlor::ui
