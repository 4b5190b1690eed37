// The station with 40 simulated boxes (EC6108V9, every message delayed 20 ms) arriving in four
// waves of ten on 127.0.201.0/24, through an adb server of its own, at the default interval:
// how long a box waits from the moment it listens to its success, that each box is burnt
// exactly once, and what the rounds cost in processor time once every box is held and none is
// new (such rounds must never identify a held box again). Addresses 127.0.201.x are its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_cpu.h"
#include "bench_timing.h"
#include "burn/model_table.h"
#include "burn/recipes.h"
#include "ledger/ledger.h"
#include "link/command_runner.h"
#include "link/probes.h"
#include "simulated_boxes.h"
#include "station/station.h"
#include "temp_folder.h"
#include "test_adb_server.h"

namespace quenlor::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWaves = 4;
constexpr int kWaveBoxes = 10;
constexpr int kBoxes = kWaves * kWaveBoxes;
constexpr auto kFirstWave = 1000ms;
constexpr auto kWaveGap = 3300ms;  // not a multiple of the interval: the waves meet the rounds
                                   // at different points
constexpr int kDelayMs = 20;
constexpr int kIdleRounds = 10;
constexpr const char* kModel = "EC6108V9";
constexpr const char* kSerialLine = "seek=$((0x54))";  // EC6108V9's line carrying the serial

std::string At(int host) {
    return "127.0.201." + std::to_string(host);
}

double SecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The system's runner, keeping every line it ran so a window of rounds can be looked into.
class KeepingRunner final : public CommandRunner {
  public:
    using CommandRunner::Run;
    CommandResult Run(const std::string& line, const RunOptions& options) override {
        std::string serial;
        for (const std::string& entry : options.Environment) {
            if (entry.rfind("ANDROID_SERIAL=", 0) == 0) {
                serial = " (" + entry.substr(15) + ")";
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line + serial);
        }
        return SystemRunner().Run(line, options);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The system's probes, counting those sent to the boxes' addresses and to the others.
class CountingProbes final : public Prober {
  public:
    explicit CountingProbes(std::set<std::string> boxes) : boxes_(std::move(boxes)) {}
    bool ProbeTcpPort(const std::string& address, int port, int timeoutMs) override {
        Count(address);
        return inner_.ProbeTcpPort(address, port, timeoutMs);
    }
    bool PingHost(const std::string& address, int timeoutMs) override {
        Count(address);
        return inner_.PingHost(address, timeoutMs);
    }
    bool EchoPermitted() override { return inner_.EchoPermitted(); }
    std::vector<bool> ProbeTcpPorts(const std::vector<Endpoint>& endpoints,
                                    int timeoutMs) override {
        for (const auto& endpoint : endpoints) {
            Count(endpoint.first);
        }
        return inner_.ProbeTcpPorts(endpoints, timeoutMs);
    }
    std::vector<bool> PingHosts(const std::vector<std::string>& addresses, int timeoutMs) override {
        for (const std::string& address : addresses) {
            Count(address);
        }
        return inner_.PingHosts(addresses, timeoutMs);
    }
    long long OfBoxes() const { return ofBoxes_.load(); }
    long long OfOthers() const { return ofOthers_.load(); }

  private:
    void Count(const std::string& address) {
        ++(boxes_.count(address) != 0 ? ofBoxes_ : ofOthers_);
    }
    Prober& inner_ = SystemProbes();
    const std::set<std::string> boxes_;
    std::atomic<long long> ofBoxes_{0};
    std::atomic<long long> ofOthers_{0};
};

struct Seen {
    station::EventKind Kind;
    std::string Address;
    SteadyClock::time_point At;
};

class EventLog {
  public:
    void Add(const station::StationEvent& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({event.Kind, event.Address, SteadyClock::now()});
    }
    std::vector<Seen> All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    std::size_t Count(station::EventKind kind) const {
        std::size_t count = 0;
        for (const Seen& seen : All()) {
            count += seen.Kind == kind ? 1 : 0;
        }
        return count;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

// The processor time of the host's side at one moment; the boxes' apart.
struct CpuSample {
    double Self = 0;      // this process: the rounds, the probes
    double Children = 0;  // the adb clients it ran and reaped
    double AdbServer = 0;
    double Boxes = 0;  // the simulators and the shells they ran
};

CpuSample SampleCpu(pid_t adbServer) {
    CpuSample sample;
    sample.Self = UserPlusSystem(RUSAGE_SELF);
    sample.Children = UserPlusSystem(RUSAGE_CHILDREN);
    sample.AdbServer = adbServer > 0 ? ProcessSeconds(adbServer) : 0;
    for (const pid_t box : ChildrenNamed("quenlor-boxsim")) {
        sample.Boxes += ProcessSeconds(box);
    }
    return sample;
}

std::vector<test::BoxSpec> Wave(int wave) {
    std::vector<test::BoxSpec> specs;
    for (int host = wave * kWaveBoxes + 1; host <= (wave + 1) * kWaveBoxes; ++host) {
        test::BoxSpec box;
        box.Address = At(host);
        box.Ports = {RecipePort(RecipeForModel(FindModel(kModel)))};
        box.Equipment = kModel;
        box.Model = kModel;
        box.DelayMs = kDelayMs;
        specs.push_back(box);
    }
    return specs;
}

std::string PoolSerial(int n) {
    char text[33];
    std::snprintf(text, sizeof text, "00112233445566778899aabb%08d", n);
    return text;
}

}  // namespace
}  // namespace quenlor::bench

int main() {
    using namespace quenlor;
    using namespace quenlor::bench;
    using station::EventKind;
    SetDiagnosticSink({});
    test::TestAdbServer adb;
    test::TempFolder folder;
    if (!adb.Started() || folder.Path().empty()) {
        std::puts("skipped: the adb server did not start");
        return 1;
    }
    const std::vector<pid_t> servers =
        ProcessesWith({"fork-server", "tcp:" + std::to_string(adb.Port())});
    const pid_t adbServer = servers.size() == 1 ? servers[0] : -1;

    const auto ledger = ledger::OpenLedger((folder.Path() / "ledger.db").string());
    std::vector<std::string> pool;
    for (int n = 0; n < 2 * kBoxes + station::kDefaultPoolLowWarning; ++n) {
        pool.push_back(PoolSerial(n));
    }
    ledger->ImportSerials(pool);

    std::set<std::string> boxAddresses;
    for (int host = 1; host <= kBoxes; ++host) {
        boxAddresses.insert(At(host));
    }
    station::StationOptions options;
    for (int host = 1; host <= 254; ++host) {
        options.Addresses.push_back(At(host));
    }
    KeepingRunner runner;
    CountingProbes probes(boxAddresses);
    EventLog events;
    station::StationCallbacks callbacks;
    callbacks.OnEvent = [&events](const station::StationEvent& event) { events.Add(event); };
    station::Station bench(options, {runner, probes, *ledger, {}}, callbacks);
    std::atomic<bool> stop{false};
    station::StationSummary summary;
    const auto start = SteadyClock::now();
    std::thread rounds([&] { summary = bench.Run(stop); });

    std::vector<std::unique_ptr<test::SimulatedBoxes>> waves;
    std::map<std::string, SteadyClock::time_point> arrival;
    std::vector<double> startups;
    bool ready = true;
    for (int wave = 0; wave < kWaves && ready; ++wave) {
        std::this_thread::sleep_until(start + kFirstWave + wave * kWaveGap);
        const auto spawned = SteadyClock::now();
        waves.push_back(std::make_unique<test::SimulatedBoxes>(Wave(wave)));
        const auto listening = SteadyClock::now();  // the simulator says ready once all listen
        ready = waves.back()->Ready();
        startups.push_back(SecondsBetween(spawned, listening));
        for (int i = 0; i < kWaveBoxes; ++i) {
            arrival[At(wave * kWaveBoxes + i + 1)] = listening;
        }
        if (!ready) {
            std::printf("skipped: %s\n", waves.back()->Error().c_str());
        }
    }
    // Every box told as finished, one way or the other.
    const auto deadline = SteadyClock::now() + 60s;
    while (ready && SteadyClock::now() < deadline &&
           events.Count(EventKind::Succeeded) + events.Count(EventKind::Failed) +
                   events.Count(EventKind::Skipped) <
               static_cast<std::size_t>(kBoxes)) {
        std::this_thread::sleep_for(20ms);
    }
    const auto allDone = SteadyClock::now();

    // Rounds with every box held and none new, once the last burn's round has passed.
    std::this_thread::sleep_for(std::chrono::milliseconds(options.IntervalMs + 500));
    std::vector<std::size_t> logged;
    for (const auto& wave : waves) {
        for (int i = 0; i < kWaveBoxes; ++i) {
            logged.push_back(wave->CommandLog(static_cast<std::size_t>(i)).size());
        }
    }
    const std::size_t linesBefore = runner.Lines().size();
    const long long boxProbesBefore = probes.OfBoxes();
    const long long otherProbesBefore = probes.OfOthers();
    const CpuSample before = SampleCpu(adbServer);
    const auto idleStart = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleRounds * options.IntervalMs));
    const CpuSample after = SampleCpu(adbServer);
    const double idleSeconds = SecondsBetween(idleStart, SteadyClock::now());
    const std::vector<std::string> lines = runner.Lines();
    const long long boxProbes = probes.OfBoxes() - boxProbesBefore;
    const long long otherProbes = probes.OfOthers() - otherProbesBefore;
    std::size_t boxLinesIdle = 0;
    std::size_t box = 0;
    for (const auto& wave : waves) {
        for (int i = 0; i < kWaveBoxes; ++i, ++box) {
            boxLinesIdle += wave->CommandLog(static_cast<std::size_t>(i)).size() - logged[box];
        }
    }
    stop.store(true);
    rounds.join();

    // (a) from listening to success, and one burn.
    std::map<std::string, SteadyClock::time_point> burning;
    std::map<std::string, SteadyClock::time_point> arrived;
    std::map<std::string, int> succeeded;
    std::vector<double> waits;
    std::vector<double> detections;
    std::vector<double> burns;
    for (const Seen& seen : events.All()) {
        if (seen.Kind == EventKind::Arrived && arrived.count(seen.Address) == 0) {
            arrived[seen.Address] = seen.At;
            detections.push_back(SecondsBetween(arrival[seen.Address], seen.At));
        } else if (seen.Kind == EventKind::Burning) {
            burning[seen.Address] = seen.At;
        } else if (seen.Kind == EventKind::Succeeded) {
            if (++succeeded[seen.Address] == 1) {
                waits.push_back(SecondsBetween(arrival[seen.Address], seen.At));
                burns.push_back(SecondsBetween(burning[seen.Address], seen.At));
            }
        }
    }
    const auto worst = [](const std::vector<double>& values) {
        double most = 0;
        for (const double value : values) {
            most = std::max(most, value);
        }
        return most;
    };
    const double interval = options.IntervalMs / 1000.0;
    const double oneBurn = burns.empty() ? 0 : Median(burns);
    std::printf(
        "station, %d EC6108V9 in %d waves of %d, %.1f s apart, each message delayed %d ms, "
        "interval %d ms\n\n",
        kBoxes, kWaves, kWaveBoxes, std::chrono::duration<double>(kWaveGap).count(), kDelayMs,
        options.IntervalMs);
    std::puts("| per box | median | worst |");
    std::puts("|---|---|---|");
    if (!waits.empty()) {
        std::printf("| listening to succeeded | %.2f s | %.2f s |\n", Median(waits), worst(waits));
        std::printf("| listening to arrived | %.2f s | %.2f s |\n", Median(detections),
                    worst(detections));
        std::printf("| one burn (burning to succeeded) | %.2f s | %.2f s |\n", oneBurn,
                    worst(burns));
    }
    std::printf("| a wave's simulator, started to listening | %.2f s | %.2f s |\n",
                Median(startups), worst(startups));
    std::printf("goal: one interval + one burn = %.2f s; worst wait within it: %s\n",
                interval + oneBurn,
                !waits.empty() && worst(waits) <= interval + oneBurn ? "yes" : "no");
    std::printf("all %d finished %.1f s after the first wave listened\n", kBoxes,
                SecondsBetween(start + kFirstWave, allDone));

    // (b) exactly once: one line carrying a serial on every box, one success per address.
    bool once = succeeded.size() == static_cast<std::size_t>(kBoxes);
    std::set<std::string> stored;
    for (const auto& wave : waves) {
        for (int i = 0; i < kWaveBoxes; ++i) {
            std::size_t sent = 0;
            for (const std::string& command : wave->CommandLog(static_cast<std::size_t>(i))) {
                sent += command.find(kSerialLine) != std::string::npos ? 1 : 0;
            }
            const std::string address = wave->Address(static_cast<std::size_t>(i));
            if (sent != 1 || succeeded[address] != 1) {
                once = false;
                std::printf("%s: %zu lines carrying a serial, %d successes\n", address.c_str(),
                            sent, succeeded[address]);
            }
            stored.insert(wave->PartitionBytes(static_cast<std::size_t>(i), "mmcblk0p4", 0x54, 32));
        }
    }
    const std::size_t records = ledger->RecordsSince("").size();
    once = once && stored.size() == static_cast<std::size_t>(kBoxes) &&
           records == static_cast<std::size_t>(kBoxes);
    std::printf("each box burnt once: %s (%zu distinct serials stored, %zu records)\n",
                once ? "yes" : "no", stored.size(), records);

    // (c) the rounds with every box held.
    std::size_t listings = 0;
    std::vector<std::string> others;
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
        if (lines[i] == "adb devices") {
            ++listings;
        } else {
            others.push_back(lines[i]);
        }
    }
    const double host = (after.Self - before.Self) + (after.Children - before.Children) +
                        (after.AdbServer - before.AdbServer);
    std::printf("\n%zu rounds with %d boxes held and none new, %.1f s\n\n", listings, kBoxes,
                idleSeconds);
    std::puts("| processor time (user + sys) | seconds | % of one core |");
    std::puts("|---|---|---|");
    const auto row = [idleSeconds](const char* name, double seconds) {
        std::printf("| %s | %.3f | %.2f %% |\n", name, seconds, 100 * seconds / idleSeconds);
    };
    row("this process (rounds, probes)", after.Self - before.Self);
    row("its adb clients", after.Children - before.Children);
    if (adbServer > 0) {
        row("the adb server", after.AdbServer - before.AdbServer);
    }
    row(adbServer > 0 ? "host in all" : "host in all (adb server not found, not counted)", host);
    row("the simulated boxes (not the host's)", after.Boxes - before.Boxes);
    std::printf(
        "lines other than `adb devices`: %zu; probes of held addresses: %lld (of the "
        "others: %lld); lines the held boxes received: %zu\n",
        others.size(), boxProbes, otherProbes, boxLinesIdle);
    for (std::size_t i = 0; i < others.size() && i < 10; ++i) {
        std::printf("  %s\n", others[i].c_str());
    }
    std::printf("summary: %d succeeded, %d failed, %d skipped\n", summary.Succeeded, summary.Failed,
                summary.Skipped);
    const bool heldLeftAlone = others.empty() && boxProbes == 0 && boxLinesIdle == 0;
    return ready && once && heldLeftAlone ? 0 : 1;
}
