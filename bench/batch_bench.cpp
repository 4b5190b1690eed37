// A bench of 20 simulated boxes through an adb server of its own: the scan of their /24 with
// the boxes identified one at a time (sequential, and the concurrent scan's former adb stage)
// and many at once; and a batch burn of the 20 against 20 single burns one after another.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

// Seconds for a scan of the /24, and how many rows named a model.
double Scan(ScanStrategy strategy, int& identified) {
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
    Scanner scanner(SystemRunner(), SystemProbes());
    const double seconds = Seconds([&] {
        scanner.Start(addresses, ProbeOptions{}, events, strategy);
        scanner.Wait();
    });
    identified = named.load();
    return seconds;
}

std::string Serial(int round, int n) {
    char text[33];
    std::snprintf(text, sizeof text, "00112233445566778899%04d%08d", round, n);
    return text;
}

}  // namespace
}  // namespace quenlor::bench

int main(int argc, char** argv) {
    using namespace quenlor;
    // "--burns-only" leaves the scans out, for measuring the burns alone.
    const bool withScans = !(argc > 1 && std::string(argv[1]) == "--burns-only");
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
        std::puts("| scan of a /24, 20 boxes (median of 3) | seconds | boxes identified |");
        std::puts("|---|---|---|");
        const struct {
            const char* Name;
            ScanStrategy Strategy;
        } scans[] = {{"sequential (one address after the other)", ScanStrategy::Sequential},
                     {"concurrent probes, adb one box at a time", ScanStrategy::Concurrent},
                     {"concurrent probes, 16 boxes identified at once", ScanStrategy::Parallel}};
        for (const auto& scan : scans) {
            std::vector<double> times;
            int identified = 0;
            for (int round = 0; round < bench::kRounds; ++round) {
                times.push_back(bench::Scan(scan.Strategy, identified));
            }
            std::printf("| %s | %.2f | %d |\n", scan.Name, bench::Median(times), identified);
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
