// pool, pool import, ledger: the serial pool and the burn records from the command line.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/burn_ledger.h"
#include "cli/cli_verbs.h"
#include "cli/report_output.h"
#include "ledger/held_release.h"
#include "ledger/ledger_files.h"
#include "ledger/ledger_lookup.h"
#include "ledger/ledger_text.h"
#include "ledger/record_fields.h"
#include "report/report_fields.h"
#include "settings/profile_file.h"
#include "settings/settings.h"
#include "text/terminal_text.h"

namespace quenlor::cli {

namespace {

// CLI11 fills these while it parses, and the verb callbacks read them afterwards. File belongs to
// import, Since to ledger, Serial and Reason to release and retire, and Report to held and ledger;
// Location serves both pool and ledger.
struct LedgerVerbArgs {
    std::string Location;
    std::string File;
    ReportArgs Report;
    std::string Since;
    std::string Serial;
    std::string Reason;
};

int PrintPool(ledger::Ledger& book) {
    const ledger::PoolCounts counts = book.Counts();
    std::printf("free: %lld\nreserved: %lld\nheld: %lld\nburnt: %lld\nretired: %lld\n", counts.Free,
                counts.Reserved, counts.Held, counts.Burnt, counts.Retired);
    return kExitOk;
}

// Row 0 is the header, and the column positions are the ones PrintHeld builds: 3 is the port, 5
// the time. A column added there needs its own key in the JSON branch here. The rows come by value
// because the table branch rewrites cells. A format other than json or csv gives the table.
std::string HeldText(std::vector<std::vector<std::string>> rows, const std::string& format) {
    if (format == "json") {
        std::string out = "[";
        // Starts past the header, since each object spells out its own keys. With the header alone
        // the result is "[]" and a newline; with one held serial the object stands on a line of
        // its own between the brackets.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const auto& r = rows[i];
            // The port goes in without quotes, as a JSON number: PrintHeld made it with
            // std::to_string.
            out += std::string(i == 1 ? "\n" : ",\n") +
                   "  {\"serial\": " + JsonStringLiteral(r[0]) +
                   ", \"state\": " + JsonStringLiteral(r[1]) +
                   ", \"address\": " + JsonStringLiteral(r[2]) + ", \"port\": " + r[3] +
                   ", \"model\": " + JsonStringLiteral(r[4]) +
                   ", \"time\": " + JsonStringLiteral(r[5]) +
                   ", \"bench\": " + JsonStringLiteral(r[6]) +
                   ", \"reason\": " + JsonStringLiteral(r[7]) +
                   ", \"box_id\": " + JsonStringLiteral(r[8]) + "}";
        }
        return out + (rows.size() == 1 ? "]\n" : "\n]\n");
    }
    if (format == "csv") {
        // The byte order mark comes first so that a spreadsheet reads the text as UTF-8.
        std::string out = kCsvByteOrderMark;
        for (const auto& r : rows) {
            std::string line;
            for (const std::string& cell : r) {
                line += SpreadsheetCsvQuote(cell) + ",";
            }
            // The loop leaves a comma after the last cell too, and the line end replaces it: cells
            // a and b give "a,b," and then "a,b" with a newline. This needs a row with at least
            // one cell, which the fixed columns ensure.
            line.back() = '\n';
            out += line;
        }
        return out;
    }
    // The operator reads the table: local time, as every other time the programs show.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Done before the escaping below, so the conversion gets the time as the ledger gave it.
        // The header's own "time" cell is left out by starting at 1.
        rows[i][5] = ledger::LocalTimeText(rows[i][5]);
    }
    for (auto& r : rows) {
        for (std::string& cell : r) {
            // Escaped before the columns are laid out, so the layout works on the text that is
            // shown and control characters in a stored reason or bench name do not reach the
            // terminal.
            cell = EscapeForTerminal(cell);
        }
    }
    return FormatColumns(rows);
}

int PrintHeld(ledger::Ledger& book, const ReportArgs& report) {
    const std::vector<ledger::PoolEntry> held = book.Held();
    std::vector<std::vector<std::string>> rows;
    // The box's identity last: the columns before it stay where scripts found them.
    rows.push_back(
        {"serial", "state", "address", "port", "model", "time", "bench", "reason", "box_id"});
    for (const ledger::PoolEntry& e : held) {
        rows.push_back({e.Serial, ledger::PoolStateName(e.State), e.Box.Address,
                        std::to_string(e.Box.Port), e.Box.Model, e.Time, e.Bench, e.Reason,
                        e.Box.BoxId});
    }
    // Both builders hold references to the local rows and report, so they are good only while this
    // call runs.
    return EmitReport(
        report, [&] { return HeldText(rows, report.Format); },
        [&] {
            // The header goes in apart from the data. The range from begin() + 1 is valid even
            // when nothing is held, because the header row is pushed first.
            return MakeSheet("pool held", rows.front(), {rows.begin() + 1, rows.end()});
        });
}

// Runs release or retire, which share their arguments and closing messages. Retire only changes
// the ledger; release first looks at the box and can therefore end three ways: released, not held,
// or refused after the look.
int OperatorsWord(ledger::Ledger& book, const LedgerVerbArgs& args, bool retire) {
    bool done = false;
    if (retire) {
        done = book.Retire(args.Serial, args.Reason);
    } else {
        // An empty sink silences the probes' diagnostic lines, leaving standard error to the
        // messages below.
        SetDiagnosticSink({});
        const ledger::HeldRelease release = ledger::ReleaseAfterLook(
            book, args.Serial, args.Reason, SystemRunner(), SystemProbes());
        // A serial that is not held has its refusal blanked here because the shared "is not held"
        // message further down reports it. The note is printed in either case.
        for (const std::string& said : {release.Note, release.NotHeld ? "" : release.Refusal}) {
            if (!said.empty()) {
                std::fprintf(stderr, "quenlor-cli: pool release: %s\n",
                             EscapeForTerminal(said).c_str());
            }
        }
        // Only a refusal of a held serial ends here, its reason already printed. For a serial that
        // is not held, Released is false and NotHeld true, so it passes on, done stays false and
        // the message below speaks.
        if (!release.Released && !release.NotHeld) {
            return kExitFailed;
        }
        done = release.Released;
    }
    if (!done) {
        std::fprintf(stderr, "quenlor-cli: pool %s: %s is not held\n",
                     retire ? "retire" : "release", EscapeForTerminal(args.Serial).c_str());
        return kExitFailed;
    }
    std::printf("%s: %s\n", retire ? "retired" : "released", args.Serial.c_str());
    return kExitOk;
}

int ImportPool(ledger::Ledger& book, const std::string& path) {
    // The read is bounded by kSerialListLimit, and a file that was not fully read never gets as
    // far as the parser.
    const FileBytes file = ReadWholeFile(path, kSerialListLimit);
    if (file.Status != FileBytes::State::Read) {
        // A FIFO, a device or an endless file is refused as the serial list reader refuses it.
        const std::string refused = RefusedFileText(path, file.Status, kSerialListLimit);
        std::fprintf(stderr, "quenlor-cli: pool import: %s\n",
                     refused.empty() ? ("cannot read " + path).c_str() : refused.c_str());
        return kExitFailed;
    }
    const ledger::PoolList list = ledger::ParsePoolList(file.Bytes);
    // Only the serials that parsed are imported. Invalid lines do not stop the others or change
    // the exit code; they are counted and then listed by number.
    const ledger::PoolImport counts = book.ImportSerials(list.Serials);
    std::printf("added: %d\nalready: %d\nmac-clash: %d\nbad-mac: %d\ninvalid: %zu\n", counts.Added,
                counts.Already, counts.MacClash, counts.BadMac, list.InvalidLines.size());
    if (!list.InvalidLines.empty()) {
        std::string lines;
        for (int number : list.InvalidLines) {
            lines += (lines.empty() ? "" : " ") + std::to_string(number);
        }
        // Standard output is buffered when it goes to a file or pipe and standard error is not, so
        // without the flush the line numbers could land ahead of the counts when both go to one
        // place.
        std::fflush(stdout);
        std::fprintf(stderr, "invalid lines: %s\n", lines.c_str());
    }
    return kExitOk;
}

int PrintLedger(ledger::Ledger& book, const LedgerVerbArgs& args) {
    // Without --since the text is empty, which asks for all the records.
    const auto records = book.RecordsSince(args.Since);
    const std::string& format = args.Report.Format;
    return EmitReport(
        args.Report,
        [&] {
            return format == "csv"    ? ledger::FormatRecordsSpreadsheetCsv(records)
                   : format == "json" ? ledger::FormatRecordsJson(records)
                                      : ledger::FormatRecordsTable(records);
        },
        [&] {
            std::vector<std::vector<std::string>> rows;
            for (const ledger::LedgerRecord& record : records) {
                // The sheet's headings come from kRecordFieldNames, so RecordValues has to give
                // its values in that same order.
                rows.push_back(ledger::RecordValues(record));
            }
            return MakeSheet("ledger",
                             {ledger::kRecordFieldNames.begin(), ledger::kRecordFieldNames.end()},
                             std::move(rows));
        });
}

// Opens the ledger and runs one verb on it; a ledger error is one line and exit 1.
template <typename Verb>
int OnLedger(const std::string& location, Verb&& verb, bool create = false) {
    // The ledger lives as long as this call, so a verb must not keep a reference to it. A null
    // book ends the verb with no further message from here.
    const std::unique_ptr<ledger::Ledger> book = OpenLedgerOrSay(location, create);
    if (!book) {
        return kExitFailed;
    }
    try {
        // Only LedgerError is turned into a message; other exceptions pass through to the caller.
        return verb(*book);
    } catch (const ledger::LedgerError& e) {
        std::fprintf(stderr, "quenlor-cli: %s\n", e.what());
        return kExitFailed;
    }
}

}  // namespace

void AddLedgerVerbs(CLI::App& app, VerbTable& verbs) {
    // The options write into this object during parsing, after this function has returned. The
    // callbacks' copies of the pointer keep it alive until then.
    auto args = std::make_shared<LedgerVerbArgs>();
    CLI::App* pool = app.add_subcommand(
        "pool", "Count the pool's serials: free, reserved, held, burnt, retired");
    AddLedgerLocationOption(pool, args->Location);
    CLI::App* import =
        pool->add_subcommand("import", "Add a serial list's valid serials to the pool");
    import->add_option("FILE", args->File, "serial list file, one serial a line")->required();
    import->fallthrough();  // --ledger after FILE belongs to pool
    // Bound to the same Location as pool's own option, so the callback reads one field whichever
    // of the two took the value.
    AddLedgerLocationOption(import, args->Location);
    CLI::App* held = pool->add_subcommand(
        "held", "List the held serials: sent to a box whose burn failed or never ended");
    AddReportOptions(held, args->Report, {"table", "csv", "json"});
    // Lets an option that held does not know, such as the ledger's location, be taken by pool.
    held->fallthrough();
    CLI::App* release = pool->add_subcommand(
        "release", "Return a held serial to the pool, after checking its box holds nothing of it");
    CLI::App* retire =
        pool->add_subcommand("retire", "Take a held serial out of the pool for good");
    // Both words write to the same Serial and Reason; which of them was parsed is what later tells
    // release from retire.
    for (CLI::App* word : {release, retire}) {
        word->add_option("SERIAL", args->Serial, "the held serial")->required();
        word->add_option("--reason", args->Reason, "why (recorded with the operator)")->required();
        word->fallthrough();
    }
    // One callback serves pool and its subcommands and asks parsed() which was given. The
    // subcommand pointers belong to app, so app must still exist when this runs.
    verbs.Add(pool, [args, import, held, release, retire] {
        // Reading the ledger's own file here would close a descriptor of it in the process that
        // has it open, which drops SQLite's locks: refused before the ledger is opened.
        if (held->parsed()) {
            if (const std::string refused = OutputRefusal(args->Report, args->Location);
                !refused.empty()) {
                std::fprintf(stderr, "quenlor-cli: pool held: %s\n",
                             EscapeForTerminal(refused).c_str());
                return kExitUsage;
            }
        }
        if (import->parsed()) {
            // The option may have been left out, so the location is resolved first; the file to
            // import is then compared with the files of the ledger really in use and with its
            // spool.
            const std::string location = ledger::ResolveLocation(args->Location, kConfigFileName);
            if (ledger::IsAnyOf(args->File,
                                ledger::OwnFiles(location, SpoolPathFor(args->Location)))) {
                std::fprintf(stderr, "quenlor-cli: pool import: %s\n",
                             EscapeForTerminal(ledger::LedgerFileRefusal(args->File)).c_str());
                return kExitFailed;
            }
        }
        // Only import passes create as true; the other words ask for a ledger that already exists.
        return OnLedger(
            args->Location,
            [&](ledger::Ledger& book) {
                if (import->parsed()) {
                    return ImportPool(book, args->File);
                }
                if (held->parsed()) {
                    return PrintHeld(book, args->Report);
                }
                if (release->parsed() || retire->parsed()) {
                    return OperatorsWord(book, *args, retire->parsed());
                }
                // Reached by a bare "pool", with no subcommand.
                return PrintPool(book);
            },
            import->parsed());
    });

    CLI::App* records = app.add_subcommand("ledger", "List the burn records, oldest first");
    AddLedgerLocationOption(records, args->Location);
    AddReportOptions(records, args->Report, {"table", "csv", "json"});
    records
        ->add_option("--since", args->Since,
                     "Only records at or after DATE (YYYY-MM-DD, or with THH:MM[:SS]); UTC")
        ->check(CLI::Validator(
            [](const std::string& text) {
                // To CLI11 an empty string means the value is accepted, and any other text is the
                // error shown.
                return ledger::IsSinceDate(text) ? std::string()
                                                 : "not a date YYYY-MM-DD[THH:MM[:SS]]: " + text;
            },
            "DATE"));
    verbs.Add(records, [args] {
        if (const std::string refused = OutputRefusal(args->Report, args->Location);
            !refused.empty()) {
            std::fprintf(stderr, "quenlor-cli: ledger: %s\n", EscapeForTerminal(refused).c_str());
            return kExitUsage;
        }
        return OnLedger(args->Location,
                        [&](ledger::Ledger& book) { return PrintLedger(book, *args); });
    });
}

}  // namespace quenlor::cli
