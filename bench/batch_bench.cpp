// A bench of 20 simulated boxes through an adb server of its own: the scan of their /24 with
// the boxes identified one at a time (sequential, and the concurrent scan's former adb stage)
// and many at once; and a batch burn of the 20 against 20 single burns one after another.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_burn.h"
#include "bench_timing.h"
#include "burn/model_table.h"
#include "burn/write_command.h"
#include "discovery/scanner.h"
#include "ledger/ledger.h"
#include "link/command_runner.h"
#include "link/probes.h"
#include "simulated_boxes.h"
#include "temp_folder.h"
#include "test_adb_server.h"

namespace quenlor::bench {
namespace {

constexpr int kBoxes = 20;
constexpr int kRounds = 3;

std::string At(int host) {
    return "127.0.144." + std::to_string(host);
}

// The system's probes, noting when the last one answered: in a concurrent scan of one chunk
// what follows is the adb stage alone.
class TimedProbes final : public Prober {
  public:
    bool ProbeTcpPort(const std::string& address, int port, int timeoutMs) override {
        return Note(inner_.ProbeTcpPort(address, port, timeoutMs));
    }
    bool PingHost(const std::string& address, int timeoutMs) override {
        return Note(inner_.PingHost(address, timeoutMs));
    }
    bool EchoPermitted() override { return inner_.EchoPermitted(); }
    std::vector<bool> ProbeTcpPorts(const std::vector<Endpoint>& endpoints,
                                    int timeoutMs) override {
        return Note(inner_.ProbeTcpPorts(endpoints, timeoutMs));
    }
    std::vector<bool> PingHosts(const std::vector<std::string>& addresses, int timeoutMs) override {
        return Note(inner_.PingHosts(addresses, timeoutMs));
    }
    std::chrono::steady_clock::time_point LastAnswer() const { return last_.load(); }

  private:
    template <typename T>
    T Note(T answer) {
        last_.store(std::chrono::steady_clock::now());
        return answer;
    }
    Prober& inner_ = SystemProbes();
    std::atomic<std::chrono::steady_clock::time_point> last_{};
};

// Seconds for a scan of the /24, and how many rows named a model; `adbStage` the seconds after
// the last reachability probe answered.
double Scan(ScanStrategy strategy, int& identified, double& adbStage) {
    std::vector<std::string> addresses;
    for (int host = 1; host <= 254; ++host) {
        addresses.push_back(At(host));
    }
    std::atomic<int> named{0};
    ScanEvents events;
    events.OnRow = [&](int, const DeviceRecord& record) {
        if (!record.Model.empty()) {
            ++named;
        }
    };
    TimedProbes probes;
    Scanner scanner(SystemRunner(), probes);
    const double seconds = Seconds([&] {
        scanner.Start(addresses, ProbeOptions{}, events, strategy);
        scanner.Wait();
    });
    adbStage = std::chrono::duration<double>(std::chrono::steady_clock::now() - probes.LastAnswer())
                   .count();
    identified = named.load();
    return seconds;
}

std::string Serial(int round, int n) {
    char text[33];
    // From 1: an all-zero MAC is refused by the pool.
    std::snprintf(text, sizeof text, "00112233445566778899%04d%08u", round,
                  static_cast<unsigned>(n + 1) % 100000000U);
    return text;
}

}  // namespace
}  // namespace quenlor::bench

int main(int argc, char** argv) {
    using namespace quenlor;
    // "--burns-only" leaves the scans out, for measuring the burns alone; "--delay-ms N" makes
    // every box wait N ms before each message it sends, as a box across a busy switch or a
    // slow box does, so the figures show waiting rather than this machine's processors.
    bool withScans = true;
    int delayMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--burns-only") {
            withScans = false;
        } else if (arg == "--delay-ms" && i + 1 < argc) {
            delayMs = std::atoi(argv[++i]);
        } else {
            std::puts("usage: batch_bench [--burns-only] [--delay-ms N]");
            return 2;
        }
    }
    using bench::At;
    SetDiagnosticSink({});
    test::TestAdbServer adb;
    if (!adb.Started()) {
        std::puts("skipped: the adb server did not start");
        return 1;
    }
    std::vector<test::BoxSpec> specs;
    std::vector<DeviceRecord> records;
    for (int host = 1; host <= bench::kBoxes; ++host) {
        test::BoxSpec box;
        box.Address = At(host * 12);  // spread over the /24
        box.Ports = {5555};
        box.Equipment = "EC6108V9";
        box.Model = "EC6108V9";
        box.DelayMs = delayMs;
        specs.push_back(box);
        records.push_back({true, box.Address, "5555", box.Equipment, "", box.Model});
    }
    test::SimulatedBoxes boxes(specs);
    test::TempFolder folder;
    if (!boxes.Ready() || folder.Path().empty()) {
        std::printf("skipped: %s\n", boxes.Error().c_str());
        return 1;
    }

    if (withScans) {
        std::puts(
            "| scan of a /24, 20 boxes (median of 3) | seconds | adb stage alone | boxes "
            "identified |");
        std::puts("|---|---|---|---|");
        const struct {
            const char* Name;
            ScanStrategy Strategy;
        } scans[] = {{"sequential (one address after the other)", ScanStrategy::Sequential},
                     {"concurrent probes, adb one box at a time", ScanStrategy::Concurrent},
                     {"concurrent probes, 16 boxes identified at once", ScanStrategy::Parallel}};
        for (const auto& scan : scans) {
            std::vector<double> times;
            std::vector<double> adbStages;
            int identified = 0;
            for (int round = 0; round < bench::kRounds; ++round) {
                double adbStage = 0;
                times.push_back(bench::Scan(scan.Strategy, identified, adbStage));
                adbStages.push_back(adbStage);
            }
            // In the sequential scan probes and adb calls take turns: no stage of its own.
            if (scan.Strategy == ScanStrategy::Sequential) {
                std::printf("| %s | %.2f | - | %d |\n", scan.Name, bench::Median(times),
                            identified);
            } else {
                std::printf("| %s | %.2f | %.2f | %d |\n", scan.Name, bench::Median(times),
                            bench::Median(adbStages), identified);
            }
        }
    }

    const auto ledger = ledger::OpenLedger((folder.Path() / "ledger.db").string());
    std::vector<std::string> pool;
    for (int round = 0; round < 3 * bench::kRounds + 1; ++round) {
        for (int n = 0; n < bench::kBoxes; ++n) {
            pool.push_back(bench::Serial(round, n));
        }
    }
    ledger->ImportSerials(pool);
    const int model = FindModel("EC6108V9");
    std::vector<double> singles;
    std::vector<double> one;
    std::vector<double> batches;
    std::vector<double> wideBatches;
    int failures = 0;
    for (int round = 0; round < bench::kRounds; ++round) {
        singles.push_back(bench::Seconds([&] {
            for (int n = 0; n < bench::kBoxes; ++n) {
                WriteRequest request;
                request.SerialText = bench::Serial(3 * bench::kRounds, n);
                request.Address = records[static_cast<std::size_t>(n)].Address;
                request.ModelIndex = model;
                const double s = bench::Seconds([&] {
                    const WriteResult result = RunWriteCommand(
                        request, WriteDependencies{SystemRunner(), SystemProbes(), {}, {}});
                    failures += result.Outcome == WriteOutcome::Succeeded ? 0 : 1;
                });
                one.push_back(s);
            }
        }));
        for (const int jobs : {batch::kDefaultBatchJobs, bench::kBoxes}) {
            batch::BatchOptions options;
            options.Jobs = jobs;
            (jobs == bench::kBoxes ? wideBatches : batches).push_back(bench::Seconds([&] {
                const batch::BatchReport report = batch::RunBatch(
                    records, options, {SystemRunner(), SystemProbes(), *ledger, {}, {}});
                for (const batch::BoxResult& box : report.Boxes) {
                    failures += box.State == batch::BoxState::Succeeded ? 0 : 1;
                }
            }));
        }
    }
    std::puts("");
    std::puts("| burn with read-back, 20 boxes (median of 3) | seconds |");
    std::puts("|---|---|");
    std::printf("| one single burn | %.2f |\n", bench::Median(one));
    std::printf("| 20 single burns one after another | %.2f |\n", bench::Median(singles));
    std::printf("| batch of 20, 8 boxes at once | %.2f |\n", bench::Median(batches));
    std::printf("| batch of 20, 20 boxes at once | %.2f |\n", bench::Median(wideBatches));
    std::printf("failed burns: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
