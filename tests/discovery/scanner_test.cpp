/*
 * Runs the scanner against a scripted network and compares the events, adb commands and probes it
 * leaves behind. A helper builds the network and log, starts a scan, waits for it and returns the
 * recordings, so sequential and concurrent runs can be held to the same expected lines. Later
 * tests drive the scanner directly to check batching, stopping and destruction during a scan.
 * Events arrive while the test thread may be reading, so the log is locked, and network and log
 * must outlive the scanner that uses them.
 */
#include "discovery/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/scan_plan.h"
#include "fake_network.h"

namespace quenlor {
namespace {

using test::FakeBox;
using test::FakeHost;
using test::FakeNetwork;
using Lines = std::vector<std::string>;

// Every event as one line, in arrival order.
class EventLog {
  public:
    // The callbacks capture this log by pointer, so it must stay in place until the scanner has
    // finished with them.
    ScanEvents Events() {
        ScanEvents events;
        events.OnRange = [this](int maximum) { Add("range " + std::to_string(maximum)); };
        // Empty fields still leave their separators: a host with only an address ends in four
        // spaces, and one with a port but no properties in three. Expected lines depend on those
        // spaces.
        events.OnRow = [this](int row, const DeviceRecord& r) {
            Add("row " + std::to_string(row) + " " + r.Address + " " + r.Port + " " + r.Equipment +
                " " + r.BuildId + " " + r.Model);
        };
        // The line is added before the counter rises, so a thread that sees n steps will also find
        // at least n step lines in a snapshot.
        events.OnStep = [this] {
            Add("step");
            ++steps;
        };
        events.OnPositionZero = [this] { Add("zero"); };
        events.OnEnd = [this](bool stopped) { Add(stopped ? "end stopped" : "end"); };
        events.OnNotice = [this](ScanNotice notice) {
            Add(notice == ScanNotice::EchoNotPermitted ? "notice echo" : "notice descriptors");
        };
        return events;
    }
    Lines Snapshot() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Atomic so that WaitForSteps can poll it without taking the lock.
    std::atomic<int> steps{0};

  private:
    void Add(std::string line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(std::move(line));
    }
    mutable std::mutex mutex_;
    Lines lines_;
};

// The fake network uses the address only as a lookup key, so the numbers above 255 that the
// 2000-address scans produce do no harm there.
std::string Address(int i) {
    return "10.7.0." + std::to_string(i);
}

std::vector<std::string> Addresses(int count) {
    std::vector<std::string> addresses;
    for (int i = 1; i <= count; ++i) {
        addresses.push_back(Address(i));
    }
    return addresses;
}

// Boxes at the 2nd, 5th and 9th of 12 addresses; a host without ADB at the 7th, one whose
// adb connect fails at the 11th; the rest silent.
void BuildNetwork(FakeNetwork& network) {
    network.Hosts[Address(2)] = FakeBox(5555, "A");
    network.Hosts[Address(5)] = FakeBox(5888, "B");
    network.Hosts[Address(9)] = FakeBox(30016, "C");
    // Indexing creates the host with default values, so it answers pings and has no open port.
    network.Hosts[Address(7)].AnswersPing = true;
    network.Hosts[Address(11)] = FakeBox(5555, "D");
    // Only the connect reply changes; the port stays open and the properties stay scripted. A row
    // for .11 with a port and empty properties therefore shows that they were not taken after the
    // failed connect.
    network.Hosts[Address(11)].ConnectReply = "failed to connect\n";
}

struct ScanOutcome {
    Lines events;
    Lines commands;
    Lines probes;
};

// Runs one scan to its end on a fresh network. The inner block destroys the scanner before the
// recordings are read, while network and log, declared outside it, live longer.
ScanOutcome Scan(ScanStrategy strategy, int maxInFlight, std::vector<std::string> addresses,
                 const std::function<void(FakeNetwork&)>& build = BuildNetwork) {
    FakeNetwork network;
    build(network);
    EventLog log;
    {
        // The same object serves as both prober and command runner.
        Scanner scanner(network, network);
        scanner.SetMaxInFlight(maxInFlight);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(scanner.Start(std::move(addresses), ProbeOptions{}, log.Events(), strategy));
        scanner.Wait();
        EXPECT_FALSE(scanner.Running());
    }
    return {log.Snapshot(), network.Commands(), network.Probes()};
}

// The probes made for one address, in order.
Lines ProbesOf(const Lines& probes, const std::string& address) {
    Lines mine;
    for (const auto& probe : probes) {
        // Skips the leading word, "tcp" or "ping", to reach the address.
        const auto at = probe.find(' ') + 1;
        if (probe.compare(at, address.size() + 1, address + ":") == 0 ||
            probe.substr(at) == address) {
            mine.push_back(probe);
        }
    }
    return mine;
}

// The events of a finished scan of `count` addresses: `opening` after the range, then per
// address its row (when rowsAt has one for it) and a step.
Lines ExpectedEvents(int count, const Lines& opening, const std::map<int, std::string>& rowsAt) {
    Lines expected = {"range " + std::to_string(count)};
    expected.insert(expected.end(), opening.begin(), opening.end());
    for (int i = 1; i <= count; ++i) {
        // The map is keyed by position in the address list, counted from 1, not by row number. The
        // row line comes before the step of its address.
        if (const auto row = rowsAt.find(i); row != rowsAt.end()) {
            expected.push_back(row->second);
        }
        expected.push_back("step");
    }
    expected.push_back("zero");
    expected.push_back("end");
    return expected;
}

// Silent addresses use up no row number, so the host at .5 is row 2. A host that only answers
// pings still gets a row, with an empty port.
TEST(Scanner, RowsAreNumberedFromOneInProbeOrder) {
    EXPECT_EQ(Scan(ScanStrategy::Sequential, 1, Addresses(12)).events,
              ExpectedEvents(12, {},
                             {{2, "row 1 10.7.0.2 5555 EQ-A ID-A A"},
                              {5, "row 2 10.7.0.5 5888 EQ-B ID-B B"},
                              {7, "row 3 10.7.0.7    "},
                              {9, "row 4 10.7.0.9 30016 EQ-C ID-C C"},
                              {11, "row 5 10.7.0.11 5555   "}}));
}

TEST(Scanner, ConcurrentScanMatchesTheSequentialOne) {
    const ScanOutcome sequential =
        Scan(ScanStrategy::Sequential, kDefaultMaxInFlight, Addresses(12));
    // The limits include 1, where nothing overlaps, and 5, which does not divide the 12 addresses
    // evenly.
    for (int inFlight : {1, 3, 5, kDefaultMaxInFlight}) {
        SCOPED_TRACE(inFlight);
        const ScanOutcome concurrent = Scan(ScanStrategy::Concurrent, inFlight, Addresses(12));
        EXPECT_EQ(concurrent.events, sequential.events);
        EXPECT_EQ(concurrent.commands, sequential.commands);  // adb one box at a time, in order
        for (const auto& address : Addresses(12)) {
            // Compared per address because probes of different addresses may interleave in a
            // concurrent scan; what must agree is the sequence each address sees.
            EXPECT_EQ(ProbesOf(concurrent.probes, address), ProbesOf(sequential.probes, address))
                << address;
        }
    }
}

TEST(Scanner, WithoutEchoRightsTheAdbPortsAreProbedInsteadAndThatIsSaidOnce) {
    const auto build = [](FakeNetwork& network) {
        BuildNetwork(network);
        network.EchoAllowed = false;
    };
    // The host at .7 answers the echo but has no ADB port: without the echo it is not found.
    const Lines expected = ExpectedEvents(12, {"notice echo"},
                                          {{2, "row 1 10.7.0.2 5555 EQ-A ID-A A"},
                                           {5, "row 2 10.7.0.5 5888 EQ-B ID-B B"},
                                           {9, "row 3 10.7.0.9 30016 EQ-C ID-C C"},
                                           {11, "row 4 10.7.0.11 5555   "}});
    for (const ScanStrategy strategy : {ScanStrategy::Sequential, ScanStrategy::Concurrent}) {
        const ScanOutcome outcome = Scan(strategy, 5, Addresses(12), build);
        EXPECT_EQ(outcome.events, expected);
        // Port 5555 is closed on this box and 5888 is open, so probing ends at the second port.
        EXPECT_EQ(ProbesOf(outcome.probes, Address(5)),
                  (Lines{"tcp 10.7.0.5:5555", "tcp 10.7.0.5:5888"}));
        for (const auto& probe : outcome.probes) {
            EXPECT_FALSE(probe.starts_with("ping")) << probe;
        }
    }
}

// Two addresses run short of descriptors, yet one notice is expected. The box at .5 still answers
// its ping, so it gets a row, but with no port because the port probe failed.
TEST(Scanner, ASocketThatCouldNotBeMadeIsSaidOnceBeforeTheRowsItCut) {
    const auto build = [](FakeNetwork& network) {
        BuildNetwork(network);
        network.NoSocketFor = {Address(5), Address(9)};
    };
    for (const ScanStrategy strategy : {ScanStrategy::Sequential, ScanStrategy::Concurrent}) {
        const Lines events = Scan(strategy, 12, Addresses(12), build).events;
        EXPECT_EQ(std::count(events.begin(), events.end(), "notice descriptors"), 1);
        const auto notice = std::find(events.begin(), events.end(), "notice descriptors");
        const auto row = std::find(events.begin(), events.end(), "row 2 10.7.0.5    ");
        EXPECT_LT(notice, row);
    }
}

// With 20 addresses and a limit of 8, at least one batch has to fill the limit and none may exceed
// it. No host is scripted, so each address costs a single ping and no port probes follow, which
// gives exactly 20 probes.
TEST(Scanner, ConcurrentScanBatchesUpToTheLimit) {
    FakeNetwork network;
    EventLog log;
    Scanner scanner(network, network);
    scanner.SetMaxInFlight(8);
    ASSERT_TRUE(scanner.Start(Addresses(20), ProbeOptions{}, log.Events()));
    scanner.Wait();
    EXPECT_EQ(network.LargestBatch(), 8u);
    EXPECT_EQ(network.Probes().size(), 20u);
}

TEST(Scanner, NoAddressesProbeNothing) {
    for (ScanStrategy strategy : {ScanStrategy::Sequential, ScanStrategy::Concurrent}) {
        ScanRange range;
        // A negative count makes the plan empty. The scan must still report its range, return the
        // position to zero and end, so that a listener sees a complete sequence.
        range.Count = -3;
        const ScanOutcome run = Scan(strategy, 4, PlanScanAddresses(kScanMulti, range));
        EXPECT_EQ(run.events, (Lines{"range 0", "zero", "end"}));
        EXPECT_TRUE(run.probes.empty());
        EXPECT_TRUE(run.commands.empty());
    }
}

TEST(Scanner, SwitchPlanIsProbedInItsOrder) {
    ScanRange range;
    const std::vector<std::string> plan = PlanScanAddresses(kScanSwitch, range);
    for (ScanStrategy strategy : {ScanStrategy::Sequential, ScanStrategy::Concurrent}) {
        const ScanOutcome run = Scan(strategy, 16, plan, [](FakeNetwork&) {});  // nobody answers
        Lines pings;
        for (const auto& address : plan) {
            pings.push_back("ping " + address);
        }
        EXPECT_EQ(run.probes, pings);
        EXPECT_EQ(run.events.front(), "range 64");
        // One step for each of the 64 addresses, plus the range, zero and end lines.
        EXPECT_EQ(run.events.size(), 64u + 3u);
    }
}

// Answers nothing, slowly, so that a scan is still running when it is stopped.
class SlowNetwork : public FakeNetwork {
  public:
    // The sleep comes before the base method takes its lock, so the test thread can read the
    // recordings in the meantime. At 2 ms each, 2000 pings made one after another take at least
    // four seconds.
    bool PingHost(const std::string& address, int timeoutMs) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return FakeNetwork::PingHost(address, timeoutMs);
    }
};

#ifdef __linux__
// Linux lists one entry per thread of the process under /proc/self/task, so counting the entries
// before and after a scan reveals a thread left behind.
std::size_t ThreadCount() {
    // A sanitizer runtime starts a thread of its own along with the first thread of the
    // process; make sure it exists before anything is counted.
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}
#endif

// Gives up without failing after 5000 waits of at least a millisecond, so a stuck scan cannot hang
// the test; the caller's own checks then have to notice the missing steps.
void WaitForSteps(const EventLog& log, int steps) {
    for (int i = 0; i < 5000 && log.steps.load() < steps; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(Scanner, StopMidScanEndsItWithNoLaterEvent) {
    const int total = 2000;
    for (ScanStrategy strategy : {ScanStrategy::Sequential, ScanStrategy::Concurrent}) {
#ifdef __linux__
        // Taken before the scanner exists and compared after its block has closed, when its
        // threads must be gone.
        const std::size_t threadsBefore = ThreadCount();
#endif
        SlowNetwork network;
        EventLog log;
        {
            Scanner scanner(network, network);
            scanner.SetMaxInFlight(4);
            ASSERT_TRUE(scanner.Start(Addresses(total), ProbeOptions{}, log.Events(), strategy));
            WaitForSteps(log, 3);
            scanner.Stop();
            // Taken as soon as Stop returns. The comparison after Wait then proves that no event
            // arrived once Stop was done, even if a probe was still under way.
            const Lines atStop = log.Snapshot();
            scanner.Wait();
            EXPECT_FALSE(scanner.Running());
            EXPECT_EQ(log.Snapshot(), atStop);
            EXPECT_LT(network.Probes().size(), static_cast<std::size_t>(total));
            EXPECT_NE(atStop.back(), "end");
        }
#ifdef __linux__
        EXPECT_EQ(ThreadCount(), threadsBefore);
#endif
    }
}

TEST(Scanner, StopFromACallbackAndDestroyWhileRunning) {
    FakeNetwork network;
    BuildNetwork(network);
    EventLog log;
    Scanner scanner(network, network);
    ScanEvents events = log.Events();
    // The original handler is copied into the lambda before the member is replaced; calling
    // events.OnRow from inside would otherwise lead back to this lambda. Stop is called here from
    // within the scan's own callback, so it must not wait for that callback to finish.
    events.OnRow = [&, onRow = events.OnRow](int row, const DeviceRecord& record) {
        onRow(row, record);
        scanner.Stop();
    };
    ASSERT_TRUE(scanner.Start(Addresses(12), ProbeOptions{}, events));
    scanner.Wait();
    // The silent .1 gives a step, then .2 gives the row that stops the scan. Neither the step
    // belonging to that row nor an end line may follow.
    EXPECT_EQ(log.Snapshot(), (Lines{"range 12", "step", "row 1 10.7.0.2 5555 EQ-A ID-A A"}));

    // Destroying a scanner while it runs stops and joins it.
    SlowNetwork slow;
    EventLog second;
    // Held by pointer so that the test can choose the moment of destruction, while slow and second
    // are still alive.
    auto running = std::make_unique<Scanner>(slow, slow);
    running->SetMaxInFlight(4);
    ASSERT_TRUE(running->Start(Addresses(2000), ProbeOptions{}, second.Events()));
    // A scanner runs one scan at a time: a second Start is refused and the first scan carries on.
    EXPECT_FALSE(running->Start(Addresses(1), ProbeOptions{}, second.Events()));
    WaitForSteps(second, 1);
    running.reset();
    // Read after the destructor has joined the scan, so the number can no longer grow.
    const std::size_t probed = slow.Probes().size();
    EXPECT_LT(probed, 2000u);
    // No host answers here, so steps are the only events after the range. A last line other than a
    // step would mean that destruction had reported an end.
    EXPECT_EQ(second.Snapshot().back(), "step");
}

}  // namespace
}  // namespace quenlor
