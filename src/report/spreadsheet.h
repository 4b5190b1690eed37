#pragma once
// The reports as an .xlsx workbook, for people who open them in a spreadsheet program: a CSV
// opened there loses serials (12345678901234567890123456789012 becomes 1.23456789012346E+031,
// …E012 a number), an .xlsx cell typed as text keeps them. Times become date cells in local
// time; the header row is frozen and filtered, the columns fitted to their values.
#include <string>
#include <vector>

namespace quenlor {

enum class CellKind {
    Text,    // kept as written: serials, MACs, addresses, box ids, names
    Number,  // a port, a recipe, a row number; text when it is none
    Time,    // ISO 8601 UTC (2026-12-17T23:47:30Z), shown in local time; text when it is none
};

struct SheetTable {
    std::string Name;  // the worksheet's name
    std::vector<std::string> Header;
    std::vector<CellKind> Kinds;  // one a column
    std::vector<std::vector<std::string>> Rows;
};

// A table whose column kinds follow their names: "time" a time; "port", "recipe", "row" and
// "序号" numbers; every other column text.
SheetTable MakeSheet(std::string name, std::vector<std::string> header,
                     std::vector<std::vector<std::string>> rows);

// Whether this build can write .xlsx (the Windows build has no packaged library for it).
bool CanWriteXlsx();

// Writes the workbook at `path` through a file beside it renamed into place, so a reader
// never sees half of it. Empty on success, else why not.
std::string WriteXlsx(const std::string& path, const SheetTable& table);

}  // namespace quenlor
