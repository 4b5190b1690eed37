// station: the production line's verb. Watches a range as the scan would see it and burns each
// box that arrives, once, printing one line per event, until Ctrl-C or, with --until-idle,
// until nothing has arrived or burnt for that long.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "cli/burn_ledger.h"
#include "cli/cli_scan.h"
#include "cli/cli_verbs.h"
#include "cli/interrupt.h"
#include "cli/shielded_runner.h"
#include "ledger/ledger_text.h"
#include "ledger/record_path.h"
#include "link/probes.h"
#include "settings/settings.h"
#include "station/station.h"

namespace quenlor::cli {
namespace {

struct StationArgs {
    CliScanRequest Scan;
    int IntervalMs = 0;  // 0: config.ini's StationIntervalMs
    int Jobs = batch::kDefaultBatchJobs;
    bool Reboot = false;
    bool NoVerify = false;
    int UntilIdleSeconds = 0;  // 0: until Ctrl-C
    std::string Format = "table";
    std::string Ledger;
};

int RunStationVerb(const StationArgs& args) {
    const std::optional<CliScanPlan> plan = PlanForCli(args.Scan);
    if (!plan) {
        return kExitUsage;
    }
    if (!AdbFoundOrSay()) {
        return kExitFailed;
    }
    const Settings stored = LoadSettings();
    const std::unique_ptr<ledger::Ledger> ledger = OpenPoolLedgerOrSay(args.Ledger, "station");
    if (!ledger) {
        return kExitFailed;
    }

    station::StationOptions options;
    options.Addresses = plan->Addresses;
    options.Probe = plan->Probe;
    options.IntervalMs = args.IntervalMs > 0            ? args.IntervalMs
                         : stored.StationIntervalMs > 0 ? stored.StationIntervalMs
                                                        : station::kDefaultStationIntervalMs;
    options.IdleMs = args.UntilIdleSeconds * 1000;
    options.PoolLowWarning = stored.PoolLowWarning;
    options.AbsentRounds = stored.StationAbsentRounds;
    options.Batch.Jobs = args.Jobs;
    options.Batch.Verify = !args.NoVerify;
    options.Batch.Reboot = args.Reboot;
    options.Batch.Bench = ledger::BenchName(kConfigFileName);

    const bool json = args.Format == "json";
    station::StationCallbacks callbacks;
    // The boxes being burnt, for the first Ctrl-C's word.
    std::mutex burningMutex;
    std::set<std::string> burning;
    callbacks.OnEvent = [json, &burningMutex, &burning](const station::StationEvent& event) {
        {
            std::lock_guard<std::mutex> lock(burningMutex);
            if (event.Kind == station::EventKind::Burning) {
                burning.insert(event.Address);
            } else if (event.Kind != station::EventKind::Arrived) {
                burning.erase(event.Address);
            }
        }
        const std::string text =
            json ? station::FormatEventJson(event) : station::FormatEventLine(event);
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);  // a line a watching script can act on at once
    };
    const int warnBelow = options.PoolLowWarning;
    callbacks.OnPoolLow = [warnBelow](long long freeSerials) {
        std::fprintf(stderr,
                     "quenlor-cli: station: 串号池余量不足: %lld 个空闲串号 (PoolLowWarning %d)\n",
                     freeSerials, warnBelow);
    };
    callbacks.OnNotice = [](ScanNotice notice) {
        if (notice == ScanNotice::OutOfDescriptors) {
            SayOutOfDescriptors();
        } else {
            SayEchoNotPermitted(true);
        }
    };

    ShieldedRunner runner;
    std::atomic<bool> stop{false};
    const InterruptScope ctrlC(false);
    station::StationSummary summary;
    {
        const StopOnInterrupt watch(stop, [&] {
            std::lock_guard<std::mutex> lock(burningMutex);
            SayStopping(static_cast<int>(burning.size()));
        });
        station::Station bench(
            options, {runner, SystemProbes(), *ledger, {}, SpoolPathFor(args.Ledger)}, callbacks);
        summary = bench.Run(stop);
    }
    return ManyBoxesExit("station", summary.Stopped, summary.NotRecorded,
                         summary.Failed > 0 || summary.Duplicates > 0, summary.PoolRanOut);
}

}  // namespace

void AddStationVerbs(CLI::App& app, VerbTable& verbs) {
    static StationArgs args;
    CLI::App* verb = app.add_subcommand(
        "station",
        "Watch the range and burn each box that arrives, once, with the next free serial of "
        "the pool (a serial held for it first); one line per event (arrived, burning, "
        "succeeded, failed, skipped, left). A failed box is tried again only after it left "
        "and came back. Runs until Ctrl-C (the boxes under way finish, exit 130) or, with "
        "--until-idle, until nothing arrived or burnt for that long");
    AddScanRangeOptions(verb, args.Scan);
    verb->add_option("--interval-ms", args.IntervalMs,
                     "From one round to the next (default: config.ini's StationIntervalMs, "
                     "else 2000)")
        ->check(CLI::Range(1, 3600000));
    verb->add_option("--jobs", args.Jobs, "Boxes of one round burnt at once")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    verb->add_flag("--reboot", args.Reboot, "Restart each box after its successful burn");
    verb->add_flag("--no-verify", args.NoVerify, "Do not read back what was written");
    verb->add_option("--until-idle", args.UntilIdleSeconds,
                     "End once no box has arrived or been burning for this many seconds")
        ->check(CLI::Range(1, 86400));
    verb->add_option("--format", args.Format,
                     "table (one aligned line per event) or json (one object per line)")
        ->check(CLI::IsMember({"table", "json"}))
        ->capture_default_str();
    AddLedgerLocationOption(verb, args.Ledger);
    verbs.Add(verb, [] { return RunStationVerb(args); });
}

}  // namespace quenlor::cli
