/*
 * Turns a batch's results into a text table, a sheet, CSV or JSON. All four take a box's values
 * from Cells as eight strings in the order of kTitles, and each text format then escapes them in
 * its own way. A column added or moved must change in both places at once. The CSV heading is
 * spelled out separately and has to follow the same order.
 */
#include "batch/batch_report.h"

#include <array>
#include <cstdlib>

#include "burn/model_table.h"
#include "ledger/burn_record.h"
#include "report/report_fields.h"

namespace quenlor::batch {
namespace {

constexpr std::array<const char*, 8> kTitles = {"address", "port",    "model",        "serial",
                                                "mac",     "outcome", "verification", "detail"};

// The recognised model's name; what the box itself reported where none matched.
std::string ModelText(const BoxResult& box) {
    // Checks both ends of the range, so -1 or an index past the table falls back to the reported
    // model instead of reading outside ModelTable.
    return box.ModelIndex >= 0 && box.ModelIndex < kModelCount
               ? std::string(ModelTable[static_cast<std::size_t>(box.ModelIndex)].Name)
               : box.Box.Model;
}

std::array<std::string, 8> Cells(const BoxResult& box) {
    return {box.Box.Address,
            box.Box.Port,
            ModelText(box),
            box.Serial,
            box.Mac,
            BoxStateName(box.State),
            ledger::VerificationName(box.Check),
            box.Detail};
}

}  // namespace

std::string FormatBatchTable(const std::vector<BoxResult>& boxes) {
    std::vector<std::vector<std::string>> lines;
    lines.emplace_back(kTitles.begin(), kTitles.end());
    for (const BoxResult& box : boxes) {
        lines.emplace_back();
        for (const std::string& cell : Cells(box)) {
            lines.back().push_back(EscapeForTerminal(cell));
        }
    }
    return FormatColumns(lines);
}

SheetTable BatchSheet(const std::vector<BoxResult>& boxes) {
    std::vector<std::vector<std::string>> rows;
    for (const BoxResult& box : boxes) {
        const auto cells = Cells(box);
        rows.emplace_back(cells.begin(), cells.end());
    }
    return MakeSheet("batch", {kTitles.begin(), kTitles.end()}, std::move(rows));
}

std::string FormatBatchCsv(const std::vector<BoxResult>& boxes) {
    std::string out = std::string(kCsvByteOrderMark) +
                      "address,port,model,serial,mac,outcome,verification,detail\n";
    for (const BoxResult& box : boxes) {
        std::string line;
        for (const std::string& cell : Cells(box)) {
            line += CsvField(cell) + ',';
        }
        // Each field added a comma, so the last one is overwritten by the line end: "a,b," becomes
        // "a,b" and a newline. Cells gives eight fields, so line is not empty here.
        line.back() = '\n';
        out += line;
    }
    return out;
}

std::string FormatBatchJson(const std::vector<BoxResult>& boxes) {
    std::string out = "[";
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto cells = Cells(boxes[i]);
        out += i == 0 ? "\n  {" : ",\n  {";
        for (std::size_t c = 0; c < cells.size(); ++c) {
            out += (c == 0 ? "\"" : ", \"") + std::string(kTitles[c]) + "\": ";
            // The port is a number, as in the scan's rows and the ledger's records.
            out += c == 1 ? JsonPort(cells[c]) : JsonStringLiteral(cells[c]);
        }
        out += "}";
    }
    // No boxes give "[]" on one line; otherwise the closing bracket gets a line of its own.
    return out + (boxes.empty() ? "]\n" : "\n]\n");
}

}  // namespace quenlor::batch
