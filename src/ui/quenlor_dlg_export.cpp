// The lists' context menu: copying rows and exporting the scan's rows as CSV.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "discovery/scan_report.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {
namespace {

int ColumnCount(int listId) {
    return listId == kIdResultList ? 6 : 2;
}

}  // namespace

void CQuenlorDlg::OnCopyRows(int listId) {
    std::string text;
    for (const int row : view_.SelectedRows(listId)) {
        for (int column = 0; column < ColumnCount(listId); ++column) {
            if (column > 0) {
                text += '\t';
            }
            text += view_.GetCellText(listId, row, column);
        }
        text += '\n';
    }
    if (!text.empty()) {
        view_.SetClipboardText(text);
    }
}

DeviceRecord CQuenlorDlg::ResultRowRecord(int row) {
    auto cell = [&](int column) { return view_.GetCellText(kIdResultList, row, column); };
    return {true, cell(1), cell(2), cell(3), cell(4), cell(5)};
}

void CQuenlorDlg::OnExportCsv() {
    std::vector<ScanRow> rows;
    const int count = view_.RowCount(kIdResultList);
    for (int row = 0; row < count; ++row) {
        ScanRow scanRow;
        // The number the scan gave the row, which stays with it when the list is sorted.
        scanRow.Number = std::atoi(view_.GetCellText(kIdResultList, row, 0).c_str());
        scanRow.Record = ResultRowRecord(row);
        rows.push_back(std::move(scanRow));
    }
    const std::string path = view_.AskSavePath(kCsvSuggestedName);
    if (path.empty()) {
        return;
    }
    const std::string error = services_.SaveFile(path, FormatRowsCsv(rows));
    if (!error.empty()) {
        view_.ShowMessage(error, MessageKind::Stop);
        return;
    }
    ShowOutcome("已导出 " + std::to_string(rows.size()) + " 行: " + path, "");
}

}  // namespace quenlor::ui
