#pragma once
// Fields of the command-line tool's reports (tables, CSV, JSON), shared by the scan's rows and
// the ledger's records. Pure.
#include <cstddef>
#include <string>
#include <vector>

namespace quenlor {

// Columns a text takes in a terminal: CJK counted double wide; bytes that are no valid UTF-8
// count one each.
std::size_t DisplayWidth(const std::string& text);

// Lines of cells padded to line up in a terminal, two blanks between columns, no trailing
// blanks. Every line has as many cells as the first.
std::string FormatColumns(const std::vector<std::vector<std::string>>& lines);

// A value on one line: "\\" and every control character written as a C escape ("\\r",
// "\\n", "\\t", "\\x1b"); other bytes, UTF-8 included, as they are.
std::string EscapeForLine(const std::string& value);

// A CSV field: quoted when it holds a comma, a quote or a line break, quotes doubled.
std::string CsvField(const std::string& value);

// A JSON string literal: quotes, backslashes and control characters escaped, every other byte
// passed through.
std::string JsonString(const std::string& value);

}  // namespace quenlor
