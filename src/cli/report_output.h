#pragma once
// Where a report goes: standard output, or with --output a file; as a table, CSV, JSON or an
// .xlsx workbook (ledger, scan, batch, pool held).
#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "report/spreadsheet.h"

namespace quenlor::cli {

struct ReportArgs {
    std::string Format = "table";
    std::string Output;  // empty: standard output
};

// --format with `formats` (xlsx added where this build writes it) and --output FILE.
void AddReportOptions(CLI::App* verb, ReportArgs& args, const std::vector<std::string>& formats);

// Why --output may not be written, or empty: it names a file of the ledger (or its spool),
// which an export would overwrite.
std::string OutputRefusal(const ReportArgs& args, const std::string& ledgerLocation);

// Sends the report: `text` for the text formats, `sheet` for xlsx (to standard output, through
// a temporary file, when no --output is given, but never to a terminal). kExitOk, or the
// trouble said on standard error and kExitFailed (kExitUsage for a terminal).
int EmitReport(const ReportArgs& args, const std::function<std::string()>& text,
               const std::function<SheetTable()>& sheet);

}  // namespace quenlor::cli
