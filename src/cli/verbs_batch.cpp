// batch: scans like scan, then burns every recognised box with the next free serial of the
// ledger's pool, several boxes at once, and prints one row per box.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_burn.h"
#include "batch/batch_report.h"
#include "burn/model_recognition.h"
#include "burn/model_table.h"
#include "burn/recipes.h"
#include "cli/burn_ledger.h"
#include "cli/cli_scan.h"
#include "cli/cli_verbs.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "cli/report_output.h"
#include "cli/shielded_runner.h"
#include "ledger/ledger_text.h"
#include "ledger/record_path.h"
#include "link/command_runner.h"
#include "link/probes.h"
#include "settings/settings.h"
#include "text/terminal_text.h"

namespace quenlor::cli {
namespace {

struct BatchArgs {
    CliScanRequest Scan;
    bool Reboot = false;
    int Jobs = batch::kDefaultBatchJobs;
    bool NoVerify = false;
    bool DryRun = false;
    bool Overwrite = false;
    ReportArgs Report;
    std::string Ledger;
};

int Emit(const std::vector<batch::BoxResult>& boxes, const ReportArgs& report) {
    const int emitted = EmitReport(
        report,
        [&] {
            return report.Format == "csv"    ? batch::FormatBatchCsv(boxes)
                   : report.Format == "json" ? batch::FormatBatchJson(boxes)
                                             : batch::FormatBatchTable(boxes);
        },
        [&] { return batch::BatchSheet(boxes); });
    std::fflush(stdout);
    return emitted;
}

// The boxes of the scan: rows with an ADB port (a host that only answers the echo is none).
std::vector<DeviceRecord> BoxesOf(const std::vector<ScanRow>& rows) {
    std::vector<DeviceRecord> boxes;
    for (const ScanRow& row : rows) {
        if (!row.Record.Port.empty()) {
            boxes.push_back(row.Record);
        }
    }
    return boxes;
}

// What would be burnt, touching neither a box nor the ledger.
int DryRun(const std::vector<DeviceRecord>& boxes, const ReportArgs& report) {
    std::vector<batch::BoxResult> rows;
    for (const DeviceRecord& box : boxes) {
        batch::BoxResult row;
        row.Box = box;
        const int index = RecognizeModel(box.Equipment, box.BuildId, box.Model);
        if (index == kModelNotRecognised) {
            row.State = batch::BoxState::Unrecognised;
            row.Detail = batch::kDetailUnrecognised;
        } else {
            row.ModelIndex = index;
            row.Detail = "dry run: recipe " + std::to_string(RecipeForModel(index)) + ", port " +
                         std::to_string(RecipePort(RecipeForModel(index)));
        }
        rows.push_back(row);
    }
    return Emit(rows, report);
}

int RunBatchVerb(const BatchArgs& args) {
    if (const std::string refused = OutputRefusal(args.Report, args.Ledger); !refused.empty()) {
        std::fprintf(stderr, "quenlor-cli: batch: %s\n", EscapeForTerminal(refused).c_str());
        return kExitUsage;
    }
    const std::optional<CliScanResult> scan = ScanForCli(args.Scan);
    if (!scan) {
        return kExitUsage;
    }
    if (scan->AdbMissing) {
        return kExitFailed;
    }
    const std::vector<DeviceRecord> boxes = BoxesOf(scan->Rows);
    if (scan->Interrupted) {
        Emit({}, args.Report);
        std::fputs("quenlor-cli: batch interrupted during the scan; nothing burnt\n", stderr);
        return kExitInterrupted;
    }
    if (args.DryRun) {
        return DryRun(boxes, args.Report);
    }
    const std::unique_ptr<ledger::Ledger> ledger = OpenPoolLedgerOrSay(args.Ledger, "batch");
    if (!ledger) {
        return kExitFailed;
    }

    std::mutex barMutex;
    ProgressBar bar("烧写", StderrIsTerminal());
    batch::BatchEvents events;
    std::atomic<int> running{0};
    events.OnStarted = [&](std::size_t, const batch::BoxResult&) { ++running; };
    events.OnFinished = [&](std::size_t, const batch::BoxResult&) {
        --running;
        std::lock_guard<std::mutex> lock(barMutex);
        bar.Step();
    };
    // Only recognised boxes are burnt, so only they finish.
    bar.SetRange(static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const auto& box) {
        return RecognizeModel(box.Equipment, box.BuildId, box.Model) != kModelNotRecognised;
    })));

    batch::BatchOptions options;
    options.Jobs = args.Jobs;
    options.Verify = !args.NoVerify;
    options.Reboot = args.Reboot;
    options.Overwrite = args.Overwrite;
    options.Bench = ledger::BenchName(kConfigFileName);

    ShieldedRunner runner;
    std::atomic<bool> stop{false};
    const InterruptScope ctrlC(false);
    batch::BatchReport report;
    {
        const StopOnInterrupt watch(stop, [&] {
            std::lock_guard<std::mutex> lock(barMutex);
            bar.Interrupt([&] { SayStopping(std::max(0, running.load())); });
        });
        report = batch::RunBatch(
            boxes, options, {runner, SystemProbes(), *ledger, {}, &stop, SpoolPathFor(args.Ledger)},
            events);
    }
    bar.Finish();

    // The burns are done and recorded whatever becomes of the report: a report that could not
    // be written fails the run, a failed box says more.
    bool anyFailed = Emit(report.Boxes, args.Report) != kExitOk;
    for (const batch::BoxResult& box : report.Boxes) {
        // A duplicate identity needs the operator as a failure does.
        anyFailed = anyFailed || box.State == batch::BoxState::Failed ||
                    box.State == batch::BoxState::Duplicate;
    }
    return ManyBoxesExit("batch", Interrupted(), report.NotRecorded,
                         anyFailed || scan->ShortOfDescriptors, report.PoolRanOut);
}

}  // namespace

void AddBatchVerbs(CLI::App& app, VerbTable& verbs) {
    static BatchArgs args;
    CLI::App* verb = app.add_subcommand(
        "batch",
        "Scan, then burn every recognised box with the next free serial of the pool, several "
        "at once; one row per box. Exit 0 when each succeeded or was left alone as already burnt, "
        "1 when any failed, 4 when the pool ran out; Ctrl-C starts no further box, lets the "
        "running ones finish, exits 130");
    AddScanRangeOptions(verb, args.Scan);
    verb->add_flag("--reboot", args.Reboot, "Restart each box after its successful burn");
    verb->add_option("--jobs", args.Jobs, "Boxes burnt at once")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    verb->add_flag("--no-verify", args.NoVerify, "Do not read back what was written");
    verb->add_flag("--overwrite", args.Overwrite,
                   "Also burn boxes that already hold a serial the ledger shows as burnt "
                   "(skipped otherwise)");
    verb->add_flag("--dry-run", args.DryRun,
                   "Scan and list what would be burnt; no box or ledger is touched");
    AddReportOptions(verb, args.Report, {"table", "csv", "json"});
    AddLedgerLocationOption(verb, args.Ledger);
    verbs.Add(verb, [] { return RunBatchVerb(args); });
}

}  // namespace quenlor::cli
