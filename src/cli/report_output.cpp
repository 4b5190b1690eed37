/*
 * Sends a report to standard output or a file, as text or as an .xlsx workbook. EmitReport calls
 * just one of its two builders, chosen by the format, so the other form is not built.
 * OutputRefusal only returns its message, so a caller has to ask it before EmitReport replaces the
 * file.
 */
#include "cli/report_output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/burn_ledger.h"
#include "cli/cli_verbs.h"
#include "ledger/ledger_files.h"
#include "ledger/ledger_text.h"
#include "settings/settings.h"
#include "text/standard_output.h"
#include "text/terminal_text.h"

#include <unistd.h>

namespace quenlor::cli {
namespace {

void Say(const std::string& text) {
    std::fprintf(stderr, "quenlor-cli: %s\n", EscapeForTerminal(text).c_str());
}

// The text into `path` through a file beside it renamed into place.
std::string WriteTextFile(const std::string& path, const std::string& text) {
    // Being in the same folder keeps both names on one file system, which rename needs. Until then
    // a failed write leaves the old report untouched.
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the last buffered bytes, so a full disk shows in the test below; tested
        // before the close, it could be missed.
        out.close();
        if (!out) {
            std::remove(partial.c_str());
            return "cannot write " + path;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::remove(partial.c_str());
        return "cannot write " + path + ": " + error.message();
    }
    return {};
}

// The workbook to standard output: libxlsxwriter writes files only, so it is made in a
// folder of this process's own (mkdtemp: no other user can plant a link there) and copied.
int XlsxToStandardOutput(const SheetTable& table) {
    // Descriptor 1 is standard output. A workbook is binary, so this is answered as a usage error
    // before anything is created.
    if (isatty(1)) {
        Say("an .xlsx workbook goes to a file (--output FILE) or a pipe, not a terminal");
        return kExitUsage;
    }
#ifdef _WIN32
    (void)table;
    Say("this build writes no .xlsx (use --format csv)");
    return kExitUsage;
#else
    std::error_code error;
    std::string folder =
        (std::filesystem::temp_directory_path(error) / "quenlor-cli-XXXXXX").string();
    // mkdtemp replaces the six X's inside the string itself, so from here on folder holds the real
    // name.
    if (::mkdtemp(folder.data()) == nullptr) {
        Say("cannot make a temporary folder in " + folder);
        return kExitFailed;
    }
    const std::string path = folder + "/report.xlsx";
    const std::string failed = WriteXlsx(path, table);
    std::string bytes;
    if (failed.empty()) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The bytes are already in memory, and removing the folder before the failure check cleans up
    // on both paths.
    std::filesystem::remove_all(folder, error);
    if (!failed.empty()) {
        Say(failed);
        return kExitFailed;
    }
    WriteStandardOutput(bytes.data(), bytes.size());
    return kExitOk;
#endif
}

}  // namespace

void AddReportOptions(CLI::App* verb, ReportArgs& args, const std::vector<std::string>& formats) {
    std::vector<std::string> choices = formats;
    // The same list feeds the help text and the IsMember check, so a build that cannot write
    // workbooks neither offers nor accepts xlsx.
    if (CanWriteXlsx()) {
        choices.push_back("xlsx");
    }
    std::string listed;
    for (const std::string& choice : choices) {
        listed += (listed.empty() ? "" : ", ") + choice;
    }
    // The options write straight into args, which must outlive the parse. The default shown in the
    // help is what args.Format holds at this call, so set it beforehand.
    verb->add_option("--format", args.Format,
                     listed + " (xlsx: a workbook whose serials, MACs and addresses stay text)")
        ->check(CLI::IsMember(choices))
        ->capture_default_str();
    verb->add_option("--output", args.Output,
                     "Write the report to FILE (replaced whole) instead of standard output")
        ->type_name("FILE");
}

std::string OutputRefusal(const ReportArgs& args, const std::string& ledgerLocation) {
    if (args.Output.empty()) {
        return {};
    }
    const std::string location = ledger::ResolveLocation(ledgerLocation, kConfigFileName);
    // Compares against the ledger's own files with the spool path included, since replacing either
    // would lose burn records.
    return ledger::IsAnyOf(args.Output, ledger::OwnFiles(location, SpoolPathFor(ledgerLocation)))
               ? ledger::LedgerFileRefusal(args.Output)
               : std::string();
}

int EmitReport(const ReportArgs& args, const std::function<std::string()>& text,
               const std::function<SheetTable()>& sheet) {
    if (args.Format == "xlsx") {
        if (args.Output.empty()) {
            return XlsxToStandardOutput(sheet());
        }
        if (const std::string failed = WriteXlsx(args.Output, sheet()); !failed.empty()) {
            Say(failed);
            return kExitFailed;
        }
        return kExitOk;
    }
    const std::string report = text();
    if (args.Output.empty()) {
        WriteStandardOutput(report.data(), report.size());
        return kExitOk;
    }
    if (const std::string failed = WriteTextFile(args.Output, report); !failed.empty()) {
        Say(failed);
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace quenlor::cli
