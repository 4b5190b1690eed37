#include "discovery/scan_report.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

namespace quenlor {

namespace {

constexpr std::array<const char*, 6> kColumnTitles = {"序号",      "IP地址",  "端口号",
                                                      "Equipment", "BuildID", "Model"};

std::array<std::string, 6> Cells(const ScanRow& row) {
    const DeviceRecord& r = row.Record;
    return {std::to_string(row.Number), r.Address, r.Port, r.Equipment, r.BuildId, r.Model};
}

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Columns a text takes in a terminal. Bytes that are no valid UTF-8 count one each.
std::size_t DisplayWidth(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
            if ((next & 0xC0) != 0x80) {
                length = 1;
                c = lead;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        width += IsWide(c) ? 2 : 1;
        i += length;
    }
    return width;
}

std::string CsvField(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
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

std::string JsonString(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

}  // namespace

std::string EscapeForLine(const std::string& value) {
    std::string out;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(byte));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string FormatRecordLines(const DeviceRecord& record) {
    return std::string("Found: ") + (record.Found ? "yes" : "no") + "\n" +
           "Address: " + EscapeForLine(record.Address) + "\n" +
           "Port: " + EscapeForLine(record.Port) + "\n" +
           "Equipment: " + EscapeForLine(record.Equipment) + "\n" +
           "BuildId: " + EscapeForLine(record.BuildId) + "\n" +
           "Model: " + EscapeForLine(record.Model) + "\n";
}

std::string FormatRowsTable(const std::vector<ScanRow>& rows) {
    std::vector<std::array<std::string, 6>> lines;
    lines.push_back({});
    std::copy(kColumnTitles.begin(), kColumnTitles.end(), lines.back().begin());
    for (const ScanRow& row : rows) {
        lines.push_back(Cells(row));
        for (auto& cell : lines.back()) {
            cell = EscapeForLine(cell);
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
               ", \"address\": " + JsonString(r.Address) + ", \"port\": " + JsonString(r.Port) +
               ", \"equipment\": " + JsonString(r.Equipment) +
               ", \"buildId\": " + JsonString(r.BuildId) + ", \"model\": " + JsonString(r.Model) +
               "}";
    }
    return out + (rows.empty() ? "]\n" : "\n]\n");
}

}  // namespace quenlor
