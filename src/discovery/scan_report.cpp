#include "discovery/scan_report.h"

#include <array>
#include <cstdio>

#include "report/report_fields.h"

namespace quenlor {

namespace {

constexpr std::array<const char*, 7> kColumnTitles = {"序号",    "IP地址", "端口号", "Equipment",
                                                      "BuildID", "Model",  "box_id"};

// What a box that never answered (a scan interrupted while it was asked) shows for its texts.
constexpr const char* kUnanswered = "未应答";

std::array<std::string, 7> Cells(const ScanRow& row) {
    const DeviceRecord& r = row.Record;
    if (r.Unanswered) {
        return {std::to_string(row.Number), r.Address, r.Port, kUnanswered, "", "", r.BoxId};
    }
    return {
        std::to_string(row.Number), r.Address, r.Port, r.Equipment, r.BuildId, r.Model, r.BoxId};
}

// A box's text in JSON: null when it never answered.
std::string JsonText(const DeviceRecord& r, const std::string& text) {
    return r.Unanswered ? std::string("null") : JsonStringLiteral(text);
}

}  // namespace

std::string FormatRecordLines(const DeviceRecord& record) {
    return std::string("Found: ") + (record.Found ? "yes" : "no") + "\n" +
           "Address: " + EscapeForTerminal(record.Address) + "\n" +
           "Port: " + EscapeForTerminal(record.Port) + "\n" +
           "Equipment: " + EscapeForTerminal(record.Equipment) + "\n" +
           "BuildId: " + EscapeForTerminal(record.BuildId) + "\n" +
           "Model: " + EscapeForTerminal(record.Model) + "\n" +
           "BoxId: " + EscapeForTerminal(record.BoxId) + "\n";
}

std::string FormatRowsTable(const std::vector<ScanRow>& rows) {
    std::vector<std::vector<std::string>> lines;
    lines.emplace_back(kColumnTitles.begin(), kColumnTitles.end());
    for (const ScanRow& row : rows) {
        const auto cells = Cells(row);
        lines.emplace_back();
        for (const auto& cell : cells) {
            lines.back().push_back(EscapeForTerminal(cell));
        }
    }
    return FormatColumns(lines);
}

std::string FormatRowsCsv(const std::vector<ScanRow>& rows,
                          std::string (*field)(const std::string&)) {
    std::string out =
        std::string(kCsvByteOrderMark) + "序号,IP地址,端口号,Equipment,BuildID,Model,box_id\n";
    for (const ScanRow& row : rows) {
        const auto cells = Cells(row);
        for (std::size_t col = 0; col < cells.size(); ++col) {
            if (col > 0) {
                out += ',';
            }
            out += field(cells[col]);
        }
        out += "\n";
    }
    return out;
}

SheetTable ScanSheetWithTitles(const std::vector<ScanRow>& rows) {
    std::vector<std::vector<std::string>> cells;
    for (const ScanRow& row : rows) {
        const auto values = Cells(row);
        cells.emplace_back(values.begin(), values.end());
    }
    return MakeSheet("扫描结果", {kColumnTitles.begin(), kColumnTitles.end()}, std::move(cells));
}

SheetTable ScanSheet(const std::vector<ScanRow>& rows) {
    std::vector<std::vector<std::string>> cells;
    for (const ScanRow& row : rows) {
        const auto values = Cells(row);
        cells.emplace_back(values.begin(), values.end());
    }
    return MakeSheet("scan", {"row", "address", "port", "equipment", "buildId", "model", "box_id"},
                     std::move(cells));
}

std::string FormatRowsJson(const std::vector<ScanRow>& rows) {
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DeviceRecord& r = rows[i].Record;
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"row\": " + std::to_string(rows[i].Number) +
               ", \"address\": " + JsonStringLiteral(r.Address) +
               ", \"port\": " + JsonPort(r.Port) + ", \"equipment\": " + JsonText(r, r.Equipment) +
               ", \"buildId\": " + JsonText(r, r.BuildId) + ", \"model\": " + JsonText(r, r.Model) +
               ", \"box_id\": " + JsonStringLiteral(r.BoxId) + "}";
    }
    return out + (rows.empty() ? "]\n" : "\n]\n");
}

}  // namespace quenlor
