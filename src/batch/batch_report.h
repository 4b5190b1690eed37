#pragma once
// A batch's rows for the command-line tool: address, port, model, serial, MAC, outcome,
// verification, detail, as a table, CSV or JSON. Every value passes the terminal rule. Pure.
#include <string>
#include <vector>

#include "batch/batch_burn.h"
#include "report/spreadsheet.h"

namespace quenlor::batch {

std::string FormatBatchTable(const std::vector<BoxResult>& boxes);
std::string FormatBatchCsv(const std::vector<BoxResult>& boxes);
std::string FormatBatchJson(const std::vector<BoxResult>& boxes);
SheetTable BatchSheet(const std::vector<BoxResult>& boxes);

}  // namespace quenlor::batch
