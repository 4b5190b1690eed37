#pragma once
// Fields of the command-line tool's reports (tables, CSV, JSON), shared by the scan's rows and
// the ledger's records. Every value passes the terminal rule of text/terminal_text.h. Pure.
#include <string>
#include <vector>

#include "text/terminal_text.h"

namespace quenlor {

// Every CSV the programs write starts with it: each may carry Chinese (a scan's headings, a
// batch's outcomes, a bench name), which spreadsheet programs in a Chinese locale read right
// only with it. One rule for all, so no script has to guess.
inline constexpr const char* kCsvByteOrderMark = "\xEF\xBB\xBF";

// Lines of cells padded to line up in a terminal by display width, two blanks between
// columns, no trailing blanks. Every line has as many cells as the first.
std::string FormatColumns(const std::vector<std::vector<std::string>>& lines);

// A cell that a spreadsheet would take for a formula (it begins with =, +, -, @, a tab or a
// carriage return) with a leading ' so that it stays text: a box's equipment text or a bench
// name then cannot run one. Other values are returned as they are.
std::string SpreadsheetText(const std::string& value);

// As SpreadsheetText, and a value a spreadsheet would turn into a number or a time (a serial of
// digits, one with an E in it, a MAC, a dotted address) as the text formula ="VALUE", which
// Excel and LibreOffice show as that text: for CSVs people open in a spreadsheet. Only values
// of six characters or more made of hex digits, colons and dots (with a digit) are put between
// those quotes, so nothing else can ride in the formula.
std::string SpreadsheetIdentifierText(const std::string& value);

// CsvQuote of SpreadsheetIdentifierText (CsvField with it, the raw value escaped first).
std::string SpreadsheetIdentifierQuote(const std::string& value);
std::string SpreadsheetIdentifierField(const std::string& raw);

// A CSV field for a spreadsheet: escaped as on a terminal first, so no line break or control
// is left to quote, kept from reading as a formula (SpreadsheetText), then quoted when it
// holds a comma or a quote, quotes doubled (RFC 4180).
std::string CsvField(const std::string& raw);

// CsvQuote of SpreadsheetText: a field kept byte for byte but for the formula guard, for the
// ledger's export (the journal, which is read back, keeps plain CsvQuote).
std::string SpreadsheetCsvQuote(const std::string& value);

// A port in JSON: a number, null when there is none; every report writes it so.
std::string JsonPort(const std::string& port);

// A CSV field kept byte for byte, for files that must read back exactly (the ledger's journal
// and export): quoted when it holds a comma, a quote or a line break, quotes doubled.
std::string CsvQuote(const std::string& value);

}  // namespace quenlor
