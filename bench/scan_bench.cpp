// The one-at-a-time scan beside the concurrent one, over
//  (a) an empty /24 that drops every packet, inside a network namespace of this benchmark's
//      own (the range is routed to its loopback, which does not forward: every echo and SYN
//      is dropped unanswered), with fping over the same range as a reference;
//  (b) 127.0.80.0/24 with a few simulated boxes and an adb server of its own.
// Part (a) needs root; it runs in a copy of this program started inside the namespace, so
// no probe of that range can leave the namespace.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_process.h"
#include "discovery/scan_plan.h"
#include "discovery/scanner.h"
#include "link/command_runner.h"
#include "link/probes.h"

#ifdef QUENLOR_BENCH_WITH_BOXES
#include "simulated_boxes.h"
#include "test_adb_server.h"
#endif

namespace quenlor::bench {
namespace {

constexpr const char* kEmptyPrefix = "10.213.0";  // exists only inside the namespace
constexpr const char* kInsideFlag = "--inside-namespace";

struct Timed {
    double seconds = 0;
    std::vector<DeviceRecord> rows;
};

Timed TimeScan(const std::vector<std::string>& addresses, bool stbOnly, ScanStrategy strategy) {
    Timed timed;
    ScanEvents events;
    events.OnRow = [&timed](int, const DeviceRecord& record) { timed.rows.push_back(record); };
    Scanner scanner(SystemRunner(), SystemProbes());
    const auto start = std::chrono::steady_clock::now();
    scanner.Start(addresses, {stbOnly, kDefaultProbeTimeoutMs}, events, strategy);
    scanner.Wait();
    timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return timed;
}

std::vector<std::string> Slash24(const char* prefix) {
    ScanRange range;
    std::snprintf(range.Prefix, sizeof range.Prefix, "%s", prefix);
    range.FirstHost = 0;
    range.Count = 256;
    return PlanScanAddresses(kScanMulti, range);
}

void PrintRow(const char* scenario, double sequential, double concurrent, const char* note) {
    std::printf("%-44s %10.3f s %10.3f s %8.1fx  %s\n", scenario, sequential, concurrent,
                concurrent > 0 ? sequential / concurrent : 0.0, note);
    std::fflush(stdout);
}

void CompareBoth(const char* scenario, const std::vector<std::string>& addresses, bool stbOnly) {
    const Timed sequential = TimeScan(addresses, stbOnly, ScanStrategy::Sequential);
    const Timed concurrent = TimeScan(addresses, stbOnly, ScanStrategy::Concurrent);
    const std::string note = std::to_string(sequential.rows.size()) + " rows, " +
                             (sequential.rows == concurrent.rows ? "identical" : "DIFFERENT");
    PrintRow(scenario, sequential.seconds, concurrent.seconds, note.c_str());
    for (std::size_t i = 0; i < std::max(sequential.rows.size(), concurrent.rows.size()); ++i) {
        const DeviceRecord none;
        const DeviceRecord& a = i < sequential.rows.size() ? sequential.rows[i] : none;
        const DeviceRecord& b = i < concurrent.rows.size() ? concurrent.rows[i] : none;
        if (!(a == b)) {
            std::printf("    first difference, row %zu: %s:%s %s/%s/%s vs %s:%s %s/%s/%s\n", i + 1,
                        a.Address.c_str(), a.Port.c_str(), a.Equipment.c_str(), a.BuildId.c_str(),
                        a.Model.c_str(), b.Address.c_str(), b.Port.c_str(), b.Equipment.c_str(),
                        b.BuildId.c_str(), b.Model.c_str());
            break;
        }
    }
}

// Runs inside the namespace; refuses to run anywhere else.
int EmptyRangeInside(const char* namespaceFile) {
    struct stat own {};
    struct stat made {};
    if (stat("/proc/self/ns/net", &own) != 0 || stat(namespaceFile, &made) != 0 ||
        own.st_ino != made.st_ino || own.st_dev != made.st_dev) {
        std::fprintf(stderr, "scan_bench: not inside the benchmark's namespace; refusing\n");
        return 2;
    }
    const std::vector<std::string> addresses = Slash24(kEmptyPrefix);
    CompareBoth("(a) empty /24 dropping, ICMP echo", addresses, false);
    CompareBoth("(a) empty /24 dropping, TCP 30306 (stb-only)", addresses, true);
    return 0;
}

double TimeProgram(const std::vector<std::string>& argv, int& exitCode) {
    const auto start = std::chrono::steady_clock::now();
    exitCode = RunQuietly(argv);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The echo scan by quenlor-cli in the namespace: as root on its own ICMP socket, and as nobody
// through the quenlor-echo beside it (given cap_net_raw for the run), so the helper's cost shows.
void CliScans(const std::string& self, const std::string& name) {
    const std::string bin = self.substr(0, self.rfind('/'));
    const std::string cli = bin + "/quenlor-cli";
    const std::string helper = bin + "/quenlor-echo";
    if (access(cli.c_str(), X_OK) != 0 || access(helper.c_str(), X_OK) != 0 ||
        RunQuietly({"setcap", "cap_net_raw+ep", helper}) != 0) {
        std::puts("(a) quenlor-cli: skipped (no quenlor-cli and quenlor-echo beside, or setcap)");
        return;
    }
    const std::vector<std::string> scan = {cli,       "scan",
                                           "--mode",  "multi",
                                           "--start", std::string(kEmptyPrefix) + ".0",
                                           "--end",   std::string(kEmptyPrefix) + ".255"};
    std::vector<std::string> asRoot = {"ip", "netns", "exec", name};
    asRoot.insert(asRoot.end(), scan.begin(), scan.end());
    std::vector<std::string> asNobody = {"ip",
                                         "netns",
                                         "exec",
                                         name,
                                         "setpriv",
                                         "--reuid=nobody",
                                         "--regid=nogroup",
                                         "--clear-groups"};
    asNobody.insert(asNobody.end(), scan.begin(), scan.end());
    int exitCode = -1;
    const double root = TimeProgram(asRoot, exitCode);
    std::printf("%-44s %10s   %10.3f s  (exit %d)\n", "(a) quenlor-cli scan, root, own socket", "",
                root, exitCode);
    const double nobody = TimeProgram(asNobody, exitCode);
    std::printf("%-44s %10s   %10.3f s  (exit %d)\n", "(a) quenlor-cli scan, nobody, quenlor-echo",
                "", nobody, exitCode);
    RunQuietly({"setcap", "-r", helper});
}

void EmptyRange(const char* self) {
    if (geteuid() != 0) {
        std::puts("(a) skipped: a network namespace of its own needs root");
        return;
    }
    const std::string name = "quenlor-bench-" + std::to_string(getpid());
    if (RunQuietly({"ip", "netns", "add", name}) != 0) {
        std::puts("(a) skipped: cannot create a network namespace (ip netns add failed)");
        return;
    }
    const std::string range = std::string(kEmptyPrefix) + ".0/24";
    if (RunQuietly({"ip", "-n", name, "link", "set", "lo", "up"}) == 0 &&
        RunQuietly({"ip", "-n", name, "route", "add", range, "dev", "lo"}) == 0) {
        RunQuietly({"ip", "netns", "exec", name, self, kInsideFlag, "/run/netns/" + name}, true);
        int fping = -1;
        const double seconds = TimeProgram(
            {"ip", "netns", "exec", name, "fping", "-q", "-c1", "-i1", "-t80", "-g", range}, fping);
        if (fping == 127 || fping < 0) {
            std::puts("(a) fping: not installed");
        } else {
            std::printf("%-44s %10s   %10.3f s  (reference)\n", "(a) fping -c1 -i1 -t80, same /24",
                        "", seconds);
        }
        CliScans(self, name);
    } else {
        std::puts("(a) skipped: cannot set up the namespace's routes");
    }
    RunQuietly({"ip", "netns", "del", name});
}

void PopulatedRange() {
#ifdef QUENLOR_BENCH_WITH_BOXES
    test::TestAdbServer adb;
    if (!adb.Started()) {
        std::puts("(b) skipped: the adb server did not start");
        return;
    }
    std::vector<test::BoxSpec> specs;
    const std::vector<int> hosts = {10, 60, 110, 160, 210};
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        test::BoxSpec box;
        box.Address = "127.0.80." + std::to_string(hosts[i]);
        box.Ports = {kAdbPorts[i % 3]};
        box.Equipment = "bench";
        box.BuildId = "B" + std::to_string(i);
        box.Model = "M" + std::to_string(i);
        box.StbPort = true;
        specs.push_back(box);
    }
    test::SimulatedBoxes boxes(specs);
    if (!boxes.Ready()) {
        std::printf("(b) skipped: %s\n", boxes.Error().c_str());
        return;
    }
    const std::vector<std::string> addresses = Slash24("127.0.80");
    CompareBoth("(b) 127.0.80.0/24, 5 boxes, ICMP echo", addresses, false);
    CompareBoth("(b) 127.0.80.0/24, 5 boxes, TCP 30306", addresses, true);
#else
    std::puts("(b) skipped: built without the test fixture (QUENLOR_BUILD_TESTS=OFF)");
#endif
}

}  // namespace
}  // namespace quenlor::bench

int main(int argc, char** argv) {
    using namespace quenlor::bench;
    quenlor::SetDiagnosticSink({});
    if (argc == 3 && std::strcmp(argv[1], kInsideFlag) == 0) {
        return EmptyRangeInside(argv[2]);
    }
    std::printf("%-44s %12s %12s %9s\n", "scan of 256 addresses, probe time-out 20 ms",
                "one-at-a-time", "concurrent", "ratio");
    std::fflush(stdout);
    // The copy inside the namespace is started by ip, where /proc/self/exe would name ip.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        std::snprintf(self, sizeof self, "%s", argv[0]);
    }
    if (!(argc == 2 && std::strcmp(argv[1], "--boxes-only") == 0)) {
        EmptyRange(self);
    }
    PopulatedRange();
    return 0;
}
