#pragma once
// The scan as the command-line tool runs it (scan, batch, station): the range options, a progress
// bar on a terminal, Ctrl-C stopping it with the rows found so far.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "discovery/device_probe.h"
#include "discovery/scan_report.h"

namespace quenlor::cli {

struct CliScanRequest {
    // Empty when not given: config.ini's MultiIP, StartIP and EndIP then, as the window would
    // scan, and their defaults where it has none.
    std::string Mode;
    std::string Start;
    std::string End;
    bool StbOnly = false;
    int TimeoutMs = kDefaultProbeTimeoutMs;
    bool Sequential = false;
    bool Verbose = false;
};

struct CliScanResult {
    std::vector<ScanRow> Rows;
    bool Interrupted = false;         // Ctrl-C stopped it
    bool ShortOfDescriptors = false;  // said on standard error already
    bool AdbMissing = false;          // said on standard error already; nothing was scanned
};

// The addresses a scan of this request visits, in order, and how each is probed.
struct CliScanPlan {
    std::vector<std::string> Addresses;
    ProbeOptions Probe;
};

// --mode, --start, --end, --stb-only, --timeout-ms, --verbose.
void AddScanRangeOptions(CLI::App* verb, CliScanRequest& args);

// Nothing when an address option is malformed (said on standard error); also routes the
// probes' diagnostic lines as --verbose asks.
std::optional<CliScanPlan> PlanForCli(const CliScanRequest& args);

// Nothing when an address option is malformed (said on standard error).
std::optional<CliScanResult> ScanForCli(const CliScanRequest& args);

// True when the adb client can be started; otherwise says on standard error that it was not
// found and what to install, as the window does.
bool AdbFoundOrSay();

}  // namespace quenlor::cli
