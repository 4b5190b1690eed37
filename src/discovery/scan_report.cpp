#include "discovery/scan_report.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "text/terminal_text.h"

namespace quenlor {

namespace {

constexpr std::array<const char*, 6> kColumnTitles = {"序号",      "IP地址",  "端口号",
                                                      "Equipment", "BuildID", "Model"};

std::array<std::string, 6> Cells(const ScanRow& row) {
    const DeviceRecord& r = row.Record;
    return {std::to_string(row.Number), r.Address, r.Port, r.Equipment, r.BuildId, r.Model};
}

// Escaped as on a terminal first, so no line break or control is left to quote.
std::string CsvField(const std::string& raw) {
    const std::string value = EscapeForTerminal(raw);
    if (value.find_first_of(",\"") == std::string::npos) {
        return value;
    }
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

}  // namespace

std::string FormatRecordLines(const DeviceRecord& record) {
    return std::string("Found: ") + (record.Found ? "yes" : "no") + "\n" +
           "Address: " + EscapeForTerminal(record.Address) + "\n" +
           "Port: " + EscapeForTerminal(record.Port) + "\n" +
           "Equipment: " + EscapeForTerminal(record.Equipment) + "\n" +
           "BuildId: " + EscapeForTerminal(record.BuildId) + "\n" +
           "Model: " + EscapeForTerminal(record.Model) + "\n";
}

std::string FormatRowsTable(const std::vector<ScanRow>& rows) {
    std::vector<std::array<std::string, 6>> lines;
    lines.push_back({});
    std::copy(kColumnTitles.begin(), kColumnTitles.end(), lines.back().begin());
    for (const ScanRow& row : rows) {
        lines.push_back(Cells(row));
        for (auto& cell : lines.back()) {
            cell = EscapeForTerminal(cell);
        }
    }
    std::array<std::size_t, 6> widths{};
    for (const auto& line : lines) {
        for (std::size_t col = 0; col < widths.size(); ++col) {
            widths[col] = std::max(widths[col], DisplayWidth(line[col]));
        }
    }
    std::string out;
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t col = 0; col < widths.size(); ++col) {
            text += line[col];
            if (col + 1 < widths.size()) {
                text.append(widths[col] - DisplayWidth(line[col]) + 2, ' ');
            }
        }
        text.erase(text.find_last_not_of(' ') + 1);
        out += text + "\n";
    }
    return out;
}

std::string FormatRowsCsv(const std::vector<ScanRow>& rows) {
    std::string out = "序号,IP地址,端口号,Equipment,BuildID,Model\n";
    for (const ScanRow& row : rows) {
        const auto cells = Cells(row);
        for (std::size_t col = 0; col < cells.size(); ++col) {
            if (col > 0) {
                out += ',';
            }
            out += CsvField(cells[col]);
        }
        out += "\n";
    }
    return out;
}

std::string FormatRowsJson(const std::vector<ScanRow>& rows) {
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DeviceRecord& r = rows[i].Record;
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"row\": " + std::to_string(rows[i].Number) +
               ", \"address\": " + JsonStringLiteral(r.Address) +
               ", \"port\": " + JsonStringLiteral(r.Port) +
               ", \"equipment\": " + JsonStringLiteral(r.Equipment) +
               ", \"buildId\": " + JsonStringLiteral(r.BuildId) +
               ", \"model\": " + JsonStringLiteral(r.Model) + "}";
    }
    return out + (rows.empty() ? "]\n" : "\n]\n");
}

}  // namespace quenlor
