// The lists' context menu: copying rows and exporting the scan's rows as CSV.
#include <string>
#include <utility>
#include <vector>

#include "discovery/scan_report.h"
#include "report/report_fields.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {
namespace {

std::vector<std::string> ResultCells(const ResultRow& row) {
    return {std::to_string(row.Number), row.Record.Address, row.Record.Port, row.Record.Equipment,
            row.Record.BuildId,         row.Record.Model,   row.Record.BoxId};
}

}  // namespace

void CQuenlorDlg::OnCopyRows(int listId) {
    std::string text;
    for (const int row : view_.SelectedRows(listId)) {
        std::vector<std::string> cells;
        if (listId == kIdResultList) {
            if (const ResultRow* result = ResultShownAt(row)) {
                cells = ResultCells(*result);
            }
        } else if (const SerialRow* serial = SerialRowAt(row)) {
            // As the list shows it: its number and the line as the file gave it.
            cells = {std::to_string(row + 1), serial->Line};
        }
        for (std::size_t column = 0; column < cells.size(); ++column) {
            text += (column > 0 ? "\t" : "") + cells[column];
        }
        text += cells.empty() ? "" : "\n";
    }
    if (!text.empty()) {
        view_.SetClipboardText(text);
    }
}

void CQuenlorDlg::OnExportCsv() {
    // In the order the operator sees them.
    std::vector<ScanRow> rows;
    for (int row = 0; row < view_.RowCount(kIdResultList); ++row) {
        if (const ResultRow* result = ResultShownAt(row)) {
            rows.push_back({result->Number, result->Record});
        }
    }
    const std::string path = view_.AskSavePath(ExportName(kCsvSuggestedName));
    if (path.empty()) {
        return;
    }
    // For people, in a spreadsheet: addresses and box ids stay text.
    const std::string error = SaveExport(path, FormatRowsCsv(rows, SpreadsheetIdentifierField),
                                         ScanSheetWithTitles(rows));
    if (!error.empty()) {
        view_.ShowMessage(error, MessageKind::Stop);
        return;
    }
    ShowOutcome("已导出 " + std::to_string(rows.size()) + " 行：" + path, "");
}

}  // namespace quenlor::ui
