/*
 * Shapes plain strings into aligned terminal tables, CSV fields and JSON ports, keeping no state
 * between calls. The CSV functions are layers around CsvQuote: a raw value is escaped first, then
 * guarded against being read as a formula, then quoted. The guard must come before the quoting,
 * since it looks at the first character and quoting would put a quote mark there.
 */
#include "report/report_fields.h"

#include <string_view>

#include <algorithm>
#include <cstddef>

namespace quenlor {

std::string FormatColumns(const std::vector<std::vector<std::string>>& lines) {
    const std::size_t columns = lines.empty() ? 0 : lines.front().size();
    std::vector<std::size_t> widths(columns, 0);
    for (const auto& line : lines) {
        for (std::size_t col = 0; col < columns; ++col) {
            widths[col] = std::max(widths[col], DisplayWidth(line[col]));
        }
    }
    std::string out;
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t col = 0; col < columns; ++col) {
            text += line[col];
            if (col + 1 < columns) {
                // The width is the column's maximum, so the subtraction cannot go below zero: a
                // cell 3 wide in a column of 5 gets 4 blanks.
                text.append(widths[col] - DisplayWidth(line[col]) + 2, ' ');
            }
        }
        // For a line of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole text goes.
        text.erase(text.find_last_not_of(' ') + 1);
        out += text + "\n";
    }
    return out;
}

std::string SpreadsheetText(const std::string& value) {
    if (!value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string::npos) {
        return "'" + value;
    }
    return value;
}

std::string SpreadsheetIdentifierText(const std::string& value) {
    // Ports and row numbers (five characters at most) stay numbers to sort by.
    const bool identifier =
        value.size() >= 6 &&
        value.find_first_not_of("0123456789abcdefABCDEF:.") == std::string::npos &&
        value.find_first_of("0123456789") != std::string::npos;
    return identifier ? "=\"" + value + "\"" : SpreadsheetText(value);
}

std::string SpreadsheetIdentifierQuote(const std::string& value) {
    return CsvQuote(SpreadsheetIdentifierText(value));
}

std::string SpreadsheetIdentifierField(const std::string& raw) {
    return SpreadsheetIdentifierQuote(EscapeForTerminal(raw));
}

std::string CsvField(const std::string& raw) {
    return CsvQuote(SpreadsheetText(EscapeForTerminal(raw)));
}

std::string SpreadsheetCsvQuote(const std::string& value) {
    return CsvQuote(SpreadsheetText(value));
}

std::string JsonPort(const std::string& port) {
    // Five digits at most keep stoi in range, and the trip through int drops leading zeros, which
    // JSON forbids: 0080 gives 80. Longer or other text becomes a JSON string.
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos) {
        return port.empty() ? "null" : JsonStringLiteral(port);
    }
    return std::to_string(std::stoi(port));
}

std::string CsvQuote(const std::string& value) {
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

}  // namespace quenlor
