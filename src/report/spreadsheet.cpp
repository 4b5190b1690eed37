/*
 * Types a table's columns by their titles and writes it as a workbook through libxlsxwriter,
 * except on Windows, where the writer only returns a reason. MakeSheet fills Kinds in step with
 * Header, and WriteXlsx indexes both by the same column. A cell that does not parse as its
 * column's number or time falls back to text. Cell errors are gathered rather than returned at
 * once, so the workbook is closed before the result is decided.
 */
#include "report/spreadsheet.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "text/terminal_text.h"

#ifndef _WIN32
#include <unistd.h>
#include <xlsxwriter.h>
#endif

namespace quenlor {

SheetTable MakeSheet(std::string name, std::vector<std::string> header,
                     std::vector<std::vector<std::string>> rows) {
    SheetTable table{std::move(name), std::move(header), {}, std::move(rows)};
    for (const std::string& title : table.Header) {
        const bool number = title == "port" || title == "recipe" || title == "row" ||
                            title == "序号" || title == "端口号";
        table.Kinds.push_back(title == "time" ? CellKind::Time
                              : number        ? CellKind::Number
                                              : CellKind::Text);
    }
    return table;
}

#ifdef _WIN32

bool CanWriteXlsx() {
    return false;
}

std::string WriteXlsx(const std::string&, const SheetTable&) {
    return "this build writes no .xlsx (use --format csv)";
}

#else

namespace {

// Well-formed UTF-8 without the controls XML cannot hold: a box's bytes become U+FFFD where
// they are no UTF-8, and a control its \x escape, as on a terminal.
std::string CellText(const std::string& value) {
    // Each step must have a Length of at least 1, for invalid bytes too, or the loop would not
    // end. Tabs and line breaks lie below 0x20, so they are escaped as well.
    std::string out;
    std::string_view rest = value;
    while (!rest.empty()) {
        const Utf8Step step = DecodeUtf8(rest);
        if (!step.Valid) {
            AppendUtf8(out, U'\uFFFD');
        } else if (step.CodePoint < 0x20 || step.CodePoint == 0x7f) {
            out += EscapeForTerminal(rest.substr(0, step.Length));
        } else {
            out.append(rest.substr(0, step.Length));
        }
        rest.remove_prefix(step.Length);
    }
    return out;
}

bool WholeNumber(const std::string& text, double& value) {
    // A double holds any whole number of 15 digits exactly; a longer one stays text so that no
    // digit is lost. Leading zeros do go: 0080 is written as 80.
    if (text.empty() || text.size() > 15 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    value = std::stod(text);
    return true;
}

// The local time of an ISO 8601 UTC text, as the table shows it.
bool LocalTime(const std::string& text, lxw_datetime& when) {
    std::tm utc{};
    char zulu = '\0';
    char rest = '\0';
    // Seven conversions mean that nothing follows the Z. With seconds of 30.5Z, zulu takes the
    // point and rest the 5, which makes eight, and the value stays text.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%c", &utc.tm_year, &utc.tm_mon,
                    &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &zulu, &rest) != 7 ||
        zulu != 'Z') {
        return false;
    }
    // tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11; lxw_datetime
    // wants the calendar numbers back.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    const std::time_t moment = timegm(&utc);
    std::tm local{};
    if (moment == static_cast<std::time_t>(-1) || localtime_r(&moment, &local) == nullptr) {
        return false;
    }
    when = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     static_cast<double>(local.tm_sec)};
    return true;
}

}  // namespace

bool CanWriteXlsx() {
    return true;
}

std::string WriteXlsx(const std::string& path, const SheetTable& table) {
    // In the same directory as path, so the rename stays within one file system; the process id
    // keeps two processes' files apart.
    const std::string partial = path + ".partial-" + std::to_string(::getpid());
    lxw_workbook* book = workbook_new(partial.c_str());
    if (book == nullptr) {
        return "cannot write " + partial;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, table.Name.c_str());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* time = workbook_add_format(book);
    format_set_num_format(time, "yyyy-mm-dd hh:mm:ss");
    std::vector<std::size_t> widths(table.Header.size(), 0);
    const auto fit = [&widths](std::size_t column, const std::string& text) {
        widths[column] = std::max(widths[column], DisplayWidth(text));
    };
    for (std::size_t c = 0; c < table.Header.size(); ++c) {
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), table.Header[c].c_str(), bold);
        fit(c, table.Header[c]);
    }
    // The first error is kept and the loop goes on, since workbook_close must still run to free
    // the book.
    lxw_error failed = LXW_NO_ERROR;
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        // Cells beyond the header are dropped, and a short row leaves its last columns blank.
        for (std::size_t c = 0; c < table.Header.size() && c < table.Rows[r].size(); ++c) {
            const std::string& value = table.Rows[r][c];
            const auto column = static_cast<lxw_col_t>(c);
            double number = 0;
            lxw_datetime when{};
            lxw_error error = LXW_NO_ERROR;
            if (table.Kinds[c] == CellKind::Number && WholeNumber(value, number)) {
                error = worksheet_write_number(sheet, row, column, number, nullptr);
                fit(c, value);
            } else if (table.Kinds[c] == CellKind::Time && LocalTime(value, when)) {
                error = worksheet_write_datetime(sheet, row, column, &when, time);
                // The shown form is 19 characters, one fewer than the value with its Z.
                fit(c, "2026-12-17 23:50:28");
            } else if (!value.empty()) {
                const std::string text = CellText(value);
                error = worksheet_write_string(sheet, row, column, text.c_str(), nullptr);
                fit(c, text);
            }
            failed = failed != LXW_NO_ERROR ? failed : error;
        }
    }
    worksheet_freeze_panes(sheet, 1, 0);
    // For an empty header size() - 1 would wrap. Row 0 is the header, so a table of three rows
    // filters rows 0 to 3.
    if (!table.Header.empty()) {
        worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(table.Rows.size()),
                             static_cast<lxw_col_t>(table.Header.size() - 1));
    }
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // Room for the filter's button; a long detail is not allowed to push the rest away.
        const double width = static_cast<double>(std::min<std::size_t>(widths[c], 60) + 4);
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                             nullptr);
    }
    // The library writes the file here and frees the book, so neither book nor sheet may be used
    // afterwards.
    const lxw_error closed = workbook_close(book);
    failed = failed != LXW_NO_ERROR ? failed : closed;
    if (failed != LXW_NO_ERROR) {
        std::remove(partial.c_str());
        return "cannot write " + path + ": " + lxw_strerror(failed);
    }
    // An older workbook at path is untouched until this rename replaces it.
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return "cannot write " + path;
    }
    return {};
}

#endif

}  // namespace quenlor
