// The station with 40 simulated boxes (EC6108V9, every message delayed 20 ms) arriving in four
// waves of ten on 127.0.201.0/24, through an adb server of its own, at the default interval:
// how long a box waits from the moment it listens to its success, that each box is burnt
// exactly once, and what the rounds cost in processor time once every box is held and none is
// new (such rounds must never identify a held box again). Addresses 127.0.201.x are its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_cpu.h"
#include "bench_timing.h"
#include "burn/model_table.h"
#include "burn/recipes.h"
#include "ledger/ledger.h"
#include "link/probes.h"
#include "simulated_boxes.h"
#include "station/station.h"
#include "station_watch.h"
#include "temp_folder.h"
#include "test_adb_server.h"

namespace quenlor::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kWaves = 4;
constexpr int kWaveBoxes = 10;
constexpr int kBoxes = kWaves * kWaveBoxes;
constexpr auto kFirstWave = 1000ms;
// Not a multiple of the interval, so the waves meet the rounds at different points.
constexpr int kDefaultWaveGapMs = 8300;
constexpr int kDefaultDelayMs = 20;
constexpr int kIdleRounds = 10;
constexpr const char* kModel = "EC6108V9";
constexpr const char* kSerialLine = "seek=$((0x54))";  // EC6108V9's line carrying the serial

std::string At(int host) {
    return "127.0.201." + std::to_string(host);
}

double SecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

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

test::BoxSpec Box(int host, int delayMs) {
    test::BoxSpec box;
    box.Address = At(host);
    box.Ports = {RecipePort(RecipeForModel(FindModel(kModel)))};
    box.Equipment = kModel;
    box.Model = kModel;
    box.DelayMs = delayMs;
    return box;
}

std::vector<test::BoxSpec> Wave(int wave, int delayMs) {
    std::vector<test::BoxSpec> specs;
    for (int host = wave * kWaveBoxes + 1; host <= (wave + 1) * kWaveBoxes; ++host) {
        specs.push_back(Box(host, delayMs));
    }
    return specs;
}

double HostSeconds(const CpuSample& sample) {
    return sample.Self + sample.Children + sample.AdbServer;
}

std::string PoolSerial(int n) {
    char text[33];
    std::snprintf(text, sizeof text, "00112233445566778899aabb%08d", n);
    return text;
}

std::size_t Finished(const EventLog& events) {
    return events.Count(station::EventKind::Succeeded) + events.Count(station::EventKind::Failed) +
           events.Count(station::EventKind::Skipped);
}

// Until count boxes were told as finished, one way or the other; false at the time limit.
bool AwaitFinished(const EventLog& events, std::size_t count) {
    const auto deadline = SteadyClock::now() + 60s;
    while (Finished(events) < count) {
        if (SteadyClock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The median, 0 when there is none (a run that failed says so apart).
double Mid(const std::vector<double>& values) {
    return values.empty() ? 0 : Median(values);
}

double Worst(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// From the moment each box listened: its first arrival and success, and its burn.
struct Waits {
    std::vector<double> ToSucceeded;
    std::vector<double> ToArrived;
    std::vector<double> ToProbed;         // listening to the first round's probe of it
    std::vector<double> ProbedToArrived;  // that round's identification of its new boxes
    std::vector<double> ToBurning;        // arrived to burning: the serial taken, a free slot
    std::vector<double> Burns;            // burning to succeeded
};

Waits WaitsOf(const std::vector<Seen>& seen,
              const std::map<std::string, SteadyClock::time_point>& listening,
              const CountingProbes& probes) {
    Waits waits;
    std::map<std::string, SteadyClock::time_point> burning;
    std::map<std::string, SteadyClock::time_point> arrived;
    std::set<std::string> succeeded;
    for (const Seen& event : seen) {
        const auto from = listening.find(event.Address);
        if (from == listening.end()) {
            continue;
        }
        if (event.Kind == station::EventKind::Arrived && arrived.count(event.Address) == 0) {
            arrived[event.Address] = event.At;
            waits.ToArrived.push_back(SecondsBetween(from->second, event.At));
            const auto probed = probes.FirstProbe(event.Address, from->second);
            if (probed) {
                waits.ToProbed.push_back(SecondsBetween(from->second, *probed));
                waits.ProbedToArrived.push_back(SecondsBetween(*probed, event.At));
            }
        } else if (event.Kind == station::EventKind::Burning && burning.count(event.Address) == 0) {
            burning[event.Address] = event.At;
            waits.ToBurning.push_back(SecondsBetween(arrived[event.Address], event.At));
        } else if (event.Kind == station::EventKind::Succeeded &&
                   succeeded.insert(event.Address).second) {
            waits.ToSucceeded.push_back(SecondsBetween(from->second, event.At));
            waits.Burns.push_back(SecondsBetween(burning[event.Address], event.At));
        }
    }
    return waits;
}

std::size_t SerialLinesSent(const test::SimulatedBoxes& boxes, std::size_t box) {
    std::size_t sent = 0;
    for (const std::string& command : boxes.CommandLog(box)) {
        sent += command.find(kSerialLine) != std::string::npos ? 1 : 0;
    }
    return sent;
}

std::string StoredSerial(const test::SimulatedBoxes& boxes, std::size_t box) {
    return boxes.PartitionBytes(box, "mmcblk0p4", 0x54, 32);
}

// One box of a simulator.
struct PlacedBox {
    const test::SimulatedBoxes* Set;
    std::size_t Index;
};

// Every box received exactly one line carrying a serial and was told as succeeded once, and
// no serial is stored on two boxes.
bool BurntOnce(const std::vector<PlacedBox>& boxes, const std::vector<Seen>& seen,
               std::size_t records) {
    std::map<std::string, int> successes;
    for (const Seen& event : seen) {
        successes[event.Address] += event.Kind == station::EventKind::Succeeded ? 1 : 0;
    }
    bool once = records == boxes.size();
    std::set<std::string> stored;
    for (const PlacedBox& box : boxes) {
        const std::size_t sent = SerialLinesSent(*box.Set, box.Index);
        const std::string address = box.Set->Address(box.Index);
        if (sent != 1 || successes[address] != 1) {
            once = false;
            std::printf("%s: %zu lines carrying a serial, told as succeeded %d times\n",
                        address.c_str(), sent, successes[address]);
        }
        stored.insert(StoredSerial(*box.Set, box.Index));
    }
    once = once && stored.size() == boxes.size();
    std::printf("each box burnt once: %s (%zu boxes, %zu distinct serials stored, %zu records)\n",
                once ? "yes" : "no", boxes.size(), stored.size(), records);
    return once;
}

std::size_t CommandsReceived(const std::vector<PlacedBox>& boxes) {
    std::size_t count = 0;
    for (const PlacedBox& box : boxes) {
        count += box.Set->CommandLog(box.Index).size();
    }
    return count;
}

// Rounds with every box held and none new: their processor time, and anything they sent
// towards a held box.
struct IdleFigures {
    double Seconds = 0;
    CpuSample Used;
    std::size_t Listings = 0;         // `adb devices`, one a round
    std::vector<std::string> Others;  // any other adb call
    long long BoxProbes = 0;
    long long OtherProbes = 0;
    std::size_t Received = 0;  // lines the held boxes received
    // A held box is reached only by one connect to its ADB port a round (adb would go on
    // listing a box whose power was cut); nothing is sent to it.
    bool LeftAlone(std::size_t boxes) const {
        return Others.empty() && Received == 0 &&
               BoxProbes <= static_cast<long long>((Listings + 1) * boxes);
    }
};

IdleFigures IdleRounds(const KeepingRunner& runner, const CountingProbes& probes,
                       const std::vector<PlacedBox>& boxes, pid_t adbServer, int intervalMs) {
    IdleFigures idle;
    const std::size_t linesBefore = runner.Lines().size();
    const long long boxProbesBefore = probes.OfBoxes();
    const long long otherProbesBefore = probes.OfOthers();
    const std::size_t receivedBefore = CommandsReceived(boxes);
    const CpuSample before = SampleCpu(adbServer);
    const auto start = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdleRounds * intervalMs));
    const CpuSample after = SampleCpu(adbServer);
    idle.Seconds = SecondsBetween(start, SteadyClock::now());
    idle.Used = {after.Self - before.Self, after.Children - before.Children,
                 after.AdbServer - before.AdbServer, after.Boxes - before.Boxes};
    idle.BoxProbes = probes.OfBoxes() - boxProbesBefore;
    idle.OtherProbes = probes.OfOthers() - otherProbesBefore;
    idle.Received = CommandsReceived(boxes) - receivedBefore;
    const std::vector<std::string> lines = runner.Lines();
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
        if (lines[i] == "adb devices") {
            ++idle.Listings;
        } else {
            idle.Others.push_back(lines[i]);
        }
    }
    return idle;
}

void PrintIdle(const IdleFigures& idle, std::size_t boxes, bool serverFound) {
    std::printf("\n%zu rounds with %zu boxes held and none new, %.1f s\n\n", idle.Listings, boxes,
                idle.Seconds);
    std::puts("| processor time (user + sys) | seconds | % of one core |");
    std::puts("|---|---|---|");
    const auto row = [&idle](const char* name, double used) {
        std::printf("| %s | %.3f | %.2f %% |\n", name, used, 100 * used / idle.Seconds);
    };
    row("this process (the rounds, their probes)", idle.Used.Self);
    row("its adb clients", idle.Used.Children);
    if (serverFound) {
        row("the adb server", idle.Used.AdbServer);
    }
    row(serverFound ? "the host in all" : "the host in all (adb server not found, not counted)",
        HostSeconds(idle.Used));
    row("the simulated boxes (not the host's)", idle.Used.Boxes);
    std::printf(
        "adb calls other than `adb devices`: %zu; connects to held boxes' ports: %lld (probes of "
        "the other addresses: %lld); lines the held boxes received: %zu\n",
        idle.Others.size(), idle.BoxProbes, idle.OtherProbes, idle.Received);
    for (std::size_t i = 0; i < idle.Others.size() && i < 10; ++i) {
        std::printf("  %s\n", idle.Others[i].c_str());
    }
    std::printf("held boxes left alone by the idle rounds: %s\n",
                idle.LeftAlone(boxes) ? "yes" : "no");
}

// The events at or after from.
std::vector<Seen> SeenSince(const std::vector<Seen>& seen, SteadyClock::time_point from) {
    std::vector<Seen> since;
    for (const Seen& event : seen) {
        if (event.At >= from) {
            since.push_back(event);
        }
    }
    return since;
}

// A wave's power cut while held (adb keeps listing the boxes), then a blank box booting at
// each of its addresses: how long the station takes to see each box gone, and each blank box
// from listening to succeeded; each blank one must be burnt once with a serial of its own.
struct PowerCutFigures {
    std::vector<double> ToLeft;
    Waits Blank;
    bool BurntOnce = false;
};

PowerCutFigures CutAndReplace(test::SimulatedBoxes& wave, int waveIndex, int delayMs,
                              EventLog& events, const CountingProbes& probes,
                              std::vector<std::unique_ptr<test::SimulatedBoxes>>& sets) {
    PowerCutFigures figures;
    const std::size_t finishedBefore = Finished(events);
    const std::size_t leftBefore = events.Count(station::EventKind::Left);
    const auto cut = SteadyClock::now();
    if (!wave.PowerCut()) {
        return figures;
    }
    const auto deadline = cut + 30s;
    while (events.Count(station::EventKind::Left) < leftBefore + kWaveBoxes &&
           SteadyClock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    for (const Seen& event : SeenSince(events.All(), cut)) {
        if (event.Kind == station::EventKind::Left) {
            figures.ToLeft.push_back(SecondsBetween(cut, event.At));
        }
    }
    sets.push_back(std::make_unique<test::SimulatedBoxes>(Wave(waveIndex, delayMs)));
    const auto listening = SteadyClock::now();
    if (!sets.back()->Ready() || !AwaitFinished(events, finishedBefore + kWaveBoxes)) {
        return figures;
    }
    std::map<std::string, SteadyClock::time_point> at;
    std::set<std::string> stored;
    figures.BurntOnce = figures.ToLeft.size() == kWaveBoxes;
    for (std::size_t i = 0; i < kWaveBoxes; ++i) {
        at[sets.back()->Address(i)] = listening;
        const std::string now = StoredSerial(*sets.back(), i);
        figures.BurntOnce = figures.BurntOnce && SerialLinesSent(*sets.back(), i) == 1 &&
                            stored.insert(now).second && now != StoredSerial(wave, i);
    }
    figures.Blank = WaitsOf(SeenSince(events.All(), listening), at, probes);
    figures.BurntOnce = figures.BurntOnce && figures.Blank.ToSucceeded.size() == kWaveBoxes;
    return figures;
}

}  // namespace
}  // namespace quenlor::bench

int main(int argc, char** argv) {
    using namespace quenlor;
    using namespace quenlor::bench;
    // The default gap leaves this 2-core machine time to burn one wave before the next comes;
    // a shorter one measures a station whose machine cannot keep up.
    int waveGapMs = kDefaultWaveGapMs;
    int delayMs = kDefaultDelayMs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--wave-gap-ms" && i + 1 < argc) {
            waveGapMs = std::atoi(argv[++i]);
        } else if (arg == "--delay-ms" && i + 1 < argc) {
            delayMs = std::atoi(argv[++i]);
        } else {
            std::puts("usage: station_bench [--wave-gap-ms N] [--delay-ms N]");
            return 2;
        }
    }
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

    std::set<std::string> waveAddresses;
    for (int host = 1; host <= kBoxes; ++host) {
        waveAddresses.insert(At(host));
    }
    station::StationOptions options;
    for (int host = 1; host <= 254; ++host) {
        options.Addresses.push_back(At(host));
    }
    KeepingRunner runner;
    CountingProbes probes(waveAddresses);
    EventLog events;
    station::StationCallbacks callbacks;
    callbacks.OnEvent = [&events](const station::StationEvent& event) { events.Add(event); };
    station::Station bench(options, {runner, probes, *ledger, {}}, callbacks);
    std::atomic<bool> stop{false};
    station::StationSummary summary;
    const CpuSample atStart = SampleCpu(adbServer);
    const auto start = SteadyClock::now();
    std::thread rounds([&] { summary = bench.Run(stop); });

    std::vector<std::unique_ptr<test::SimulatedBoxes>> sets;
    std::vector<PlacedBox> waveBoxes;
    std::map<std::string, SteadyClock::time_point> listening;
    std::vector<std::map<std::string, SteadyClock::time_point>> listeningByWave(kWaves);
    std::vector<double> startups;
    bool ready = true;
    for (int wave = 0; wave < kWaves && ready; ++wave) {
        std::this_thread::sleep_until(start + kFirstWave +
                                      wave * std::chrono::milliseconds(waveGapMs));
        const auto spawned = SteadyClock::now();
        sets.push_back(std::make_unique<test::SimulatedBoxes>(Wave(wave, delayMs)));
        const auto now = SteadyClock::now();  // the simulator says ready once all listen
        ready = sets.back()->Ready();
        startups.push_back(SecondsBetween(spawned, now));
        for (std::size_t i = 0; i < kWaveBoxes; ++i) {
            waveBoxes.push_back({sets.back().get(), i});
            listening[sets.back()->Address(i)] = now;
            listeningByWave[static_cast<std::size_t>(wave)][sets.back()->Address(i)] = now;
        }
    }
    const bool finished = ready && AwaitFinished(events, kBoxes);
    const CpuSample atFinish = SampleCpu(adbServer);
    const double busySeconds = SecondsBetween(start, SteadyClock::now());
    const std::size_t busyLines = runner.Lines().size();

    // The idle rounds once the last burn's round has passed; then one box alone, for one
    // burn that shares the machine with no other.
    IdleFigures idle;
    std::map<std::string, SteadyClock::time_point> loneListening;
    if (finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.IntervalMs + 500));
        idle = IdleRounds(runner, probes, waveBoxes, adbServer, options.IntervalMs);
        sets.push_back(std::make_unique<test::SimulatedBoxes>(
            std::vector<test::BoxSpec>{Box(kBoxes + 1, delayMs)}));
        loneListening[At(kBoxes + 1)] = SteadyClock::now();
        ready = sets.back()->Ready() && AwaitFinished(events, kBoxes + 1);
    }
    const std::vector<Seen> seenBeforeCut = events.All();
    const std::size_t recordsBeforeCut = ledger->RecordsSince("").size();
    PowerCutFigures cut;
    if (ready && finished) {
        cut = CutAndReplace(*sets[kWaves - 1], kWaves - 1, delayMs, events, probes, sets);
    }
    stop.store(true);
    rounds.join();
    if (!ready || !finished) {
        std::printf("not finished: %s; %zu boxes told as finished\n", sets.back()->Error().c_str(),
                    Finished(events));
        return 1;
    }

    const std::vector<Seen>& seen = seenBeforeCut;
    const Waits waits = WaitsOf(seen, listening, probes);
    const Waits lone = WaitsOf(seen, loneListening, probes);
    const double oneBurn = Mid(waits.Burns);
    const double interval = options.IntervalMs / 1000.0;
    std::printf(
        "station, %d EC6108V9 in %d waves of %d, %.1f s apart, each message delayed %d ms, "
        "interval %d ms, %d boxes burnt at once\n\n",
        kBoxes, kWaves, kWaveBoxes, waveGapMs / 1000.0, delayMs, options.IntervalMs,
        options.Batch.Jobs);
    std::puts("| per box, seconds | median | worst |");
    std::puts("|---|---|---|");
    std::printf("| listening to succeeded | %.2f | %.2f |\n", Mid(waits.ToSucceeded),
                Worst(waits.ToSucceeded));
    std::printf("| listening to arrived | %.2f | %.2f |\n", Mid(waits.ToArrived),
                Worst(waits.ToArrived));
    std::printf("| listening to the first probe of a round | %.2f | %.2f |\n", Mid(waits.ToProbed),
                Worst(waits.ToProbed));
    std::printf("| that probe to arrived (the round's identification) | %.2f | %.2f |\n",
                Mid(waits.ProbedToArrived), Worst(waits.ProbedToArrived));
    std::printf("| arrived to burning (the serial taken, a free slot) | %.2f | %.2f |\n",
                Mid(waits.ToBurning), Worst(waits.ToBurning));
    std::printf("| one burn (burning to succeeded) | %.2f | %.2f |\n", oneBurn, Worst(waits.Burns));
    for (std::size_t wave = 0; wave < listeningByWave.size(); ++wave) {
        const Waits ofWave = WaitsOf(seen, listeningByWave[wave], probes);
        std::printf("| wave %zu: listening to arrived, to succeeded | %.2f, %.2f | %.2f, %.2f |\n",
                    wave + 1, Mid(ofWave.ToArrived), Mid(ofWave.ToSucceeded),
                    Worst(ofWave.ToArrived), Worst(ofWave.ToSucceeded));
    }
    std::printf("| a wave's simulator, started to listening | %.2f | %.2f |\n", Mid(startups),
                Worst(startups));
    std::printf("| a box alone afterwards: listening to succeeded | %.2f | |\n",
                Mid(lone.ToSucceeded));
    std::printf("| a box alone afterwards: its burn | %.2f | |\n", Mid(lone.Burns));
    std::printf("goal: one interval + one burn = %.2f s; the worst wait within it: %s\n",
                interval + oneBurn, Worst(waits.ToSucceeded) <= interval + oneBurn ? "yes" : "no");
    std::printf(
        "from the station's start to the last success: %.1f s, %zu adb calls; processor time "
        "meanwhile: this process %.1f s, its adb clients %.1f s, the adb server %.1f s, the "
        "simulated boxes %.1f s\n\n",
        busySeconds, busyLines, atFinish.Self - atStart.Self, atFinish.Children - atStart.Children,
        atFinish.AdbServer - atStart.AdbServer, atFinish.Boxes - atStart.Boxes);

    std::vector<PlacedBox> all = waveBoxes;
    all.push_back({sets[kWaves].get(), 0});
    const bool once = BurntOnce(all, seen, recordsBeforeCut);
    PrintIdle(idle, waveBoxes.size(), adbServer > 0);
    std::printf(
        "\nwave %d's power cut (adb still lists its boxes), then a blank box booting at each of "
        "its addresses, seconds (median / worst)\n\n",
        kWaves);
    std::printf("| the cut to left | %.2f | %.2f |\n", Mid(cut.ToLeft), Worst(cut.ToLeft));
    std::printf("| a blank box: listening to arrived | %.2f | %.2f |\n", Mid(cut.Blank.ToArrived),
                Worst(cut.Blank.ToArrived));
    std::printf("| a blank box: listening to succeeded | %.2f | %.2f |\n",
                Mid(cut.Blank.ToSucceeded), Worst(cut.Blank.ToSucceeded));
    std::printf("| a blank box: its burn | %.2f | %.2f |\n", Mid(cut.Blank.Burns),
                Worst(cut.Blank.Burns));
    std::printf("each blank box burnt once with a serial of its own: %s\n",
                cut.BurntOnce ? "yes" : "no");
    std::printf("summary: %d succeeded, %d failed, %d skipped\n", summary.Succeeded, summary.Failed,
                summary.Skipped);
    return once && idle.LeftAlone(waveBoxes.size()) && cut.BurntOnce ? 0 : 1;
}
