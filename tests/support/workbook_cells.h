#pragma once
// A workbook read back by a spreadsheet reader Debian packages (python3-openpyxl), as a person's
// spreadsheet program would take it: the active sheet's title, frozen pane and filter range on
// the first line, then each cell as TYPE:VALUE, a row a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "cli_process.h"

namespace quenlor::test {

inline std::string WorkbookCells(const std::filesystem::path& book) {
    static constexpr const char* kReader = R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
print(sheet.title, sheet.freeze_panes, sheet.auto_filter.ref)
for row in sheet.iter_rows():
    cells = []
    for cell in row:
        v = cell.value
        text = "" if v is None else v.isoformat() if hasattr(v, "isoformat") else str(v)
        cells.append(type(v).__name__ + ":" + text)
    print("|".join(cells))
)";
    const CliResult read = RunProgram("/usr/bin/python3", {"-c", kReader, book.string()},
                                      book.parent_path(), std::nullopt);
    EXPECT_EQ(read.ExitCode, 0) << read.Err;
    return read.Out;
}

}  // namespace quenlor::test
