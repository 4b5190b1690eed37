// probe: one address as the device probe sees it; scan: a range, a single address or the
// switch pattern, printed as a table, CSV or JSON.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "burn/write_command.h"
#include "cli/cli_scan.h"
#include "cli/cli_verbs.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "cli/report_output.h"
#include "discovery/device_probe.h"
#include "discovery/scan_plan.h"
#include "discovery/scan_report.h"
#include "discovery/scanner.h"
#include "link/command_runner.h"
#include "link/descriptors.h"
#include "link/ipv4_text.h"
#include "link/probes.h"
#include "link/run_command.h"
#include "settings/settings.h"
#include "text/terminal_text.h"

namespace quenlor::cli {
namespace {

struct ProbeArgs {
    std::string Address;
    bool StbOnly = false;
    int TimeoutMs = kDefaultProbeTimeoutMs;
    bool Verbose = false;
};

struct ScanArgs {
    CliScanRequest Scan;
    ReportArgs Report;
};

// Standard output carries only the result; the probes' diagnostic lines go to standard error
// on request and are dropped otherwise.
void RouteDiagnostics(bool verbose) {
    if (verbose) {
        SetDiagnosticSink([](const std::string& line) { std::fputs(line.c_str(), stderr); });
    } else {
        SetDiagnosticSink({});
    }
}

std::optional<Ipv4Numbers> ParseAddressOption(const char* name, const std::string& text) {
    const std::optional<std::uint32_t> address = ParseIpv4(text, Ipv4Form::Typed);
    if (!address) {
        std::fprintf(stderr, "quenlor-cli: %s: not a dotted IPv4 address: %s\n", name,
                     text.c_str());
        return std::nullopt;
    }
    return Ipv4ToNumbers(*address);
}

std::string Dotted(const Ipv4Numbers& n) {
    return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." +
           std::to_string(n[3]);
}

int RunProbe(const ProbeArgs& args) {
    const auto address = ParseAddressOption("ADDRESS", args.Address);
    if (!address) {
        return kExitUsage;
    }
    RouteDiagnostics(args.Verbose);
    const InterruptScope ctrlC;
    ProbeOptions options{args.StbOnly, args.TimeoutMs};
    if (!args.StbOnly && !SystemProbes().EchoPermitted()) {
        options.AdbPortsInsteadOfEcho = true;
        SayEchoNotPermitted(true);
    }
    const uint64_t shortages = DescriptorShortages();
    const DeviceRecord record =
        ProbeDevice(Dotted(*address), options, SystemRunner(), SystemProbes());
    if (Interrupted()) {
        std::fputs("quenlor-cli: probe interrupted\n", stderr);
        return kExitInterrupted;
    }
    std::fputs(FormatRecordLines(record).c_str(), stdout);
    if (DescriptorShortages() != shortages) {
        std::fflush(stdout);
        SayOutOfDescriptors();
        return kExitFailed;
    }
    return record.Found ? kExitOk : kExitFailed;
}

// The window's mode and range where the command line gives none.
CliScanRequest WithWindowDefaults(CliScanRequest args) {
    if (!args.Mode.empty() && !args.Start.empty() && !args.End.empty()) {
        return args;
    }
    const Settings stored = LoadSettings();
    if (args.Mode.empty()) {
        args.Mode = stored.MultiIP == kScanSingle   ? "single"
                    : stored.MultiIP == kScanSwitch ? "switch"
                                                    : "multi";
    }
    if (args.Start.empty()) {
        args.Start = stored.StartIP;
    }
    if (args.End.empty()) {
        args.End = stored.EndIP;
    }
    return args;
}

}  // namespace

std::optional<CliScanPlan> PlanForCli(const CliScanRequest& given) {
    const CliScanRequest args = WithWindowDefaults(given);
    const auto start = ParseAddressOption("--start", args.Start);
    const auto end = ParseAddressOption("--end", args.End);
    if (!start || !end) {
        return std::nullopt;
    }
    // A range is one /24: the end's last number is all that counts, so an end given elsewhere
    // would be silently moved into the start's network. (An end taken from config.ini, or one
    // that a single or switch scan does not use, is left as the window leaves it.)
    if (!given.End.empty() && args.Mode == "multi" &&
        ((*start)[0] != (*end)[0] || (*start)[1] != (*end)[1] || (*start)[2] != (*end)[2])) {
        std::fprintf(stderr,
                     "quenlor-cli: --end %s is not in the /24 of --start %s: a scan covers one "
                     "/24\n",
                     EscapeForTerminal(args.End).c_str(), EscapeForTerminal(args.Start).c_str());
        return std::nullopt;
    }
    const int mode = args.Mode == "single"   ? kScanSingle
                     : args.Mode == "switch" ? kScanSwitch
                                             : kScanMulti;
    ScanRange range;
    ComputeScanRange(mode, *start, *end, range);  // the tool keeps no settings
    RouteDiagnostics(args.Verbose);
    return CliScanPlan{PlanScanAddresses(mode, range), {args.StbOnly, args.TimeoutMs}};
}

bool AdbFoundOrSay() {
    if (AdbCanStart(SystemRunner())) {
        return true;
    }
    std::fprintf(stderr, "quenlor-cli: %s\n", AdbMissingText().c_str());
    return false;
}

std::optional<CliScanResult> ScanForCli(const CliScanRequest& args) {
    const std::optional<CliScanPlan> plan = PlanForCli(args);
    if (!plan) {
        return std::nullopt;
    }

    std::mutex rowsMutex;
    CliScanResult result;
    if (!AdbFoundOrSay()) {
        result.AdbMissing = true;
        return result;
    }
    ProgressBar bar("扫描", StderrIsTerminal());
    ScanEvents events;
    events.OnRange = [&bar](int maximum) { bar.SetRange(maximum); };
    events.OnStep = [&bar] { bar.Step(); };
    bool shortOfDescriptors = false;  // the worker's, read after Wait()
    events.OnNotice = [&](ScanNotice notice) {
        if (notice == ScanNotice::OutOfDescriptors) {
            shortOfDescriptors = true;
            bar.Interrupt(SayOutOfDescriptors);
        } else {
            bar.Interrupt([] { SayEchoNotPermitted(true); });
        }
    };
    events.OnRow = [&](int number, DeviceRecord record) {
        // adb children share the terminal's Ctrl-C and may die before the scan hears of it: a
        // box they could not finish is listed as not having answered, not as one with no model.
        if (Interrupted() && !record.Port.empty() && record.Model.empty()) {
            record.Unanswered = true;
        }
        std::lock_guard<std::mutex> lock(rowsMutex);
        result.Rows.push_back({number, std::move(record)});
    };

    std::optional<InterruptScope> ctrlC(std::in_place);
    Scanner scanner(SystemRunner(), SystemProbes());
    scanner.Start(plan->Addresses, plan->Probe, events,
                  args.Sequential ? ScanStrategy::Sequential : ScanStrategy::Parallel);
    while (scanner.Running() && !Interrupted()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Interrupted, the scan still reports the rows under way; an adb call started between the
    // Ctrl-C and the scan hearing of it is ended too.
    scanner.Interrupt();
    while (scanner.Running()) {
        EndRunningCommands();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    scanner.Wait();
    result.Interrupted = Interrupted();
    ctrlC.reset();
    if (result.Interrupted) {
        bar.Clear();
    } else {
        bar.Finish();
    }
    result.ShortOfDescriptors = shortOfDescriptors;
    std::lock_guard<std::mutex> lock(rowsMutex);
    return result;
}

void AddScanRangeOptions(CLI::App* verb, CliScanRequest& args) {
    verb->add_option("--mode", args.Mode,
                     "single, multi or switch (default: config.ini's MultiIP, else multi)")
        ->check(CLI::IsMember({"single", "multi", "switch"}));
    verb->add_option("--start", args.Start,
                     "Start address (default: config.ini's StartIP, else 192.168.0.100)");
    verb->add_option("--end", args.End,
                     "End address in the start's /24 (default: config.ini's EndIP, else "
                     "192.168.0.110)");
    verb->add_flag("--stb-only", args.StbOnly,
                   "List only hosts that accept TCP port 30306 (instead of an ICMP echo)");
    verb->add_option("--timeout-ms", args.TimeoutMs, "Time-out of every reachability probe")
        ->check(CLI::Range(1, 60000))
        ->capture_default_str();
    verb->add_flag("--verbose", args.Verbose, "The probes' diagnostic lines on stderr");
}

namespace {

int RunScan(const ScanArgs& args) {
    if (const std::string refused = OutputRefusal(args.Report, ""); !refused.empty()) {
        std::fprintf(stderr, "quenlor-cli: scan: %s\n", EscapeForTerminal(refused).c_str());
        return kExitUsage;
    }
    const std::optional<CliScanResult> scan = ScanForCli(args.Scan);
    if (!scan) {
        return kExitUsage;
    }
    if (scan->AdbMissing) {
        return kExitFailed;
    }
    const std::string& format = args.Report.Format;
    const int emitted = EmitReport(
        args.Report,
        [&] {
            return format == "csv"    ? FormatRowsCsv(scan->Rows)
                   : format == "json" ? FormatRowsJson(scan->Rows)
                                      : FormatRowsTable(scan->Rows);
        },
        [&] { return ScanSheet(scan->Rows); });
    std::fflush(stdout);
    if (emitted != kExitOk) {
        return emitted;
    }
    if (scan->Interrupted) {
        std::fputs("quenlor-cli: scan interrupted; the rows found so far are listed\n", stderr);
        return kExitInterrupted;
    }
    return scan->ShortOfDescriptors ? kExitFailed : kExitOk;
}

}  // namespace

void AddDiscoveryVerbs(CLI::App& app, VerbTable& verbs) {
    // Owned here for the life of the process: the parser writes into them, the verbs read them.
    static ProbeArgs probeArgs;
    static ScanArgs scanArgs;

    CLI::App* probe = app.add_subcommand(
        "probe",
        "Probe one address: Found, Address, Port, Equipment, BuildId, Model; exit 0 when "
        "something answered, 1 when not");
    probe->add_option("ADDRESS", probeArgs.Address, "Dotted IPv4 address")->required();
    probe->add_flag("--stb-only", probeArgs.StbOnly,
                    "First stage: TCP port 30306 instead of an ICMP echo");
    probe->add_option("--timeout-ms", probeArgs.TimeoutMs, "Time-out of every reachability probe")
        ->check(CLI::Range(1, 60000));
    probe->add_flag("--verbose", probeArgs.Verbose, "The probes' diagnostic lines on stderr");
    verbs.Add(probe, [] { return RunProbe(probeArgs); });

    CLI::App* scan = app.add_subcommand(
        "scan",
        "Scan a single address, a range or the switch pattern and list what answered; "
        "Ctrl-C stops, lists the rows found so far and exits with 130");
    AddScanRangeOptions(scan, scanArgs.Scan);
    AddReportOptions(scan, scanArgs.Report, {"table", "csv", "json"});
    scan->add_flag("--sequential", scanArgs.Scan.Sequential,
                   "Probe one address after the other instead of many at once");
    verbs.Add(scan, [] { return RunScan(scanArgs); });
}

}  // namespace quenlor::cli
