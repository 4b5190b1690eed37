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

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/cli_verbs.h"
#include "cli/interrupt.h"
#include "discovery/device_probe.h"
#include "discovery/ipv4_text.h"
#include "discovery/scan_plan.h"
#include "discovery/scan_report.h"
#include "discovery/scanner.h"
#include "link/command_runner.h"
#include "link/descriptors.h"
#include "link/probes.h"

namespace quenlor::cli {
namespace {

struct ProbeArgs {
    std::string Address;
    bool StbOnly = false;
    int TimeoutMs = kDefaultProbeTimeoutMs;
    bool Verbose = false;
};

struct ScanArgs {
    std::string Mode = "multi";
    std::string Start = "192.168.0.100";  // the settings file's defaults
    std::string End = "192.168.0.110";
    bool StbOnly = false;
    int TimeoutMs = kDefaultProbeTimeoutMs;
    std::string Format = "table";
    bool Sequential = false;
    bool Verbose = false;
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

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

std::optional<Ipv4Numbers> ParseAddressOption(const char* name, const std::string& text) {
    const std::optional<Ipv4Numbers> numbers = ParseIpv4(text);
    if (!numbers) {
        std::fprintf(stderr, "quenlor-cli: %s: not a dotted IPv4 address: %s\n", name,
                     text.c_str());
    }
    return numbers;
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

// "[#####.....] 12/256" rewritten in place on a terminal.
class ProgressBar {
  public:
    explicit ProgressBar(bool shown) : shown_(shown) {}
    void SetRange(int maximum) {
        maximum_ = maximum;
        Draw();
    }
    void Step() {
        ++position_;
        Draw();
    }
    void Clear() {
        if (shown_) {
            std::fputs("\r\033[K", stderr);
        }
    }
    // A line of its own on standard error, the bar drawn again below it.
    template <typename Say>
    void Interrupt(Say&& say) {
        Clear();
        say();
        Draw();
    }

  private:
    void Draw() {
        if (!shown_ || maximum_ <= 0) {
            return;
        }
        constexpr int kWidth = 40;
        const int filled = position_ * kWidth / maximum_;
        std::fprintf(stderr, "\r[%s%s] %d/%d",
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), position_,
                     maximum_);
        std::fflush(stderr);
    }
    bool shown_;
    int maximum_ = 0;
    int position_ = 0;
};

int RunScan(const ScanArgs& args) {
    const auto start = ParseAddressOption("--start", args.Start);
    const auto end = ParseAddressOption("--end", args.End);
    if (!start || !end) {
        return kExitUsage;
    }
    const int mode = args.Mode == "single"   ? kScanSingle
                     : args.Mode == "switch" ? kScanSwitch
                                             : kScanMulti;
    ScanRange range;
    ComputeScanRange(mode, *start, *end, range);  // the tool keeps no settings
    RouteDiagnostics(args.Verbose);

    std::mutex rowsMutex;
    std::vector<ScanRow> rows;
    ProgressBar bar(StderrIsTerminal());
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
    events.OnRow = [&](int number, const DeviceRecord& record) {
        // adb children share the terminal's Ctrl-C; a record they could not finish is not shown.
        if (!Interrupted()) {
            std::lock_guard<std::mutex> lock(rowsMutex);
            rows.push_back({number, record});
        }
    };

    std::optional<InterruptScope> ctrlC(std::in_place);
    Scanner scanner(SystemRunner(), SystemProbes());
    scanner.Start(PlanScanAddresses(mode, range), {args.StbOnly, args.TimeoutMs}, events,
                  args.Sequential ? ScanStrategy::Sequential : ScanStrategy::Parallel);
    while (scanner.Running() && !Interrupted()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    scanner.Stop();
    scanner.Wait();
    const bool interrupted = Interrupted();
    ctrlC.reset();
    bar.Clear();

    std::lock_guard<std::mutex> lock(rowsMutex);
    const std::string text = args.Format == "csv"    ? FormatRowsCsv(rows)
                             : args.Format == "json" ? FormatRowsJson(rows)
                                                     : FormatRowsTable(rows);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    if (interrupted) {
        std::fputs("quenlor-cli: scan interrupted; the rows found so far are listed\n", stderr);
        return kExitInterrupted;
    }
    return shortOfDescriptors ? kExitFailed : kExitOk;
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
    scan->add_option("--mode", scanArgs.Mode, "single, multi or switch")
        ->check(CLI::IsMember({"single", "multi", "switch"}))
        ->capture_default_str();
    scan->add_option("--start", scanArgs.Start, "Start address")->capture_default_str();
    scan->add_option("--end", scanArgs.End, "End address: only its last number is used")
        ->capture_default_str();
    scan->add_flag("--stb-only", scanArgs.StbOnly,
                   "List only hosts that accept TCP port 30306 (instead of an ICMP echo)");
    scan->add_option("--timeout-ms", scanArgs.TimeoutMs, "Time-out of every reachability probe")
        ->check(CLI::Range(1, 60000))
        ->capture_default_str();
    scan->add_option("--format", scanArgs.Format, "table, csv or json")
        ->check(CLI::IsMember({"table", "csv", "json"}))
        ->capture_default_str();
    scan->add_flag("--sequential", scanArgs.Sequential,
                   "Probe one address after the other instead of many at once");
    scan->add_flag("--verbose", scanArgs.Verbose, "The probes' diagnostic lines on stderr");
    verbs.Add(scan, [] { return RunScan(scanArgs); });
}

}  // namespace quenlor::cli
