// The lists' context menu: copying rows and exporting the scan's rows as CSV.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "discovery/scan_report.h"
#include "report/report_fields.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {
namespace {

constexpr int kSerialListColumns = 2;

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
        } else {
            for (int column = 0; column < kSerialListColumns; ++column) {
                cells.push_back(view_.GetCellText(listId, row, column));
            }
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

const ResultRow* CQuenlorDlg::ResultShownAt(int row) {
    if (row < 0 || row >= view_.RowCount(kIdResultList)) {
        return nullptr;
    }
    const int number = std::atoi(view_.GetCellText(kIdResultList, row, kColumnNumber).c_str());
    if (number < 1 || number > static_cast<int>(results_.size())) {
        return nullptr;
    }
    return &results_[static_cast<std::size_t>(number - 1)];
}

int CQuenlorDlg::ShownRowOf(int number) {
    const std::string text = std::to_string(number);
    for (int row = 0; row < view_.RowCount(kIdResultList); ++row) {
        if (view_.GetCellText(kIdResultList, row, kColumnNumber) == text) {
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
