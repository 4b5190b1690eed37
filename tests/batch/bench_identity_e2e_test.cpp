// One serial, one box, across processes and benches, on SQLite and PostgreSQL: quenlor-cli's
// station, batch and single burns through the real adb against simulated boxes, judged by what
// the boxes store, not by the records. A box is known by its hardware identity; addresses are
// handed to the next box all day. Addresses 127.0.175.x and 127.0.176.x are this test's own.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "ledger/ledger.h"
#include "ledger/ledger_text.h"
#include "pool_bench.h"
#include "postgres_server.h"
#include "simulated_boxes.h"
#include "station_events.h"
#include "test_adb_server.h"

namespace quenlor {
namespace {

using namespace std::chrono_literals;
using test::BoxSpec;

constexpr const char* kMacLine = "seek=$((0x24))";     // EC6108V9's line carrying the MAC
constexpr const char* kSerialLine = "seek=$((0x54))";  // and the one carrying the serial

// ctest runs each case as a process of its own, in parallel: the PostgreSQL cases take
// 127.0.176.x so that they never meet the SQLite ones' boxes.
int g_network = 175;

std::string At(int host) {
    return "127.0." + std::to_string(g_network) + "." + std::to_string(host);
}

BoxSpec Box(int host, const std::string& model = "EC6108V9") {
    return test::ModelBox(At(host), model);
}

std::string PoolSerial(int n) {
    return test::NumberedSerial("001122334455667788990000", n + 30000);
}

// What an EC6108V9 box keeps at its serial's place; empty when nothing was written.
std::string StoredSerial(const test::SimulatedBoxes& boxes, std::size_t box) {
    const std::string stored = boxes.PartitionBytes(box, "mmcblk0p4", 0x54, 32);
    return stored.find_first_not_of('\0') == std::string::npos ? std::string() : stored;
}

bool Received(const test::SimulatedBoxes& boxes, std::size_t box, const std::string& part) {
    const std::vector<std::string> log = boxes.CommandLog(box);
    return std::any_of(log.begin(), log.end(), [&](const std::string& command) {
        return command.find(part) != std::string::npos;
    });
}

bool AwaitReceived(const test::SimulatedBoxes& boxes, std::size_t box, const std::string& part) {
    for (int wait = 0; wait < 2000 && !Received(boxes, box, part); ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    return Received(boxes, box, part);
}

// A bench: a folder of its own (its config.ini, its spool) on a ledger it may share.
struct Bench : test::PoolBench {
    std::string Location;

    Bench(std::string location, const std::string& name) : Location(std::move(location)) {
        if (Location.empty()) {
            Location = Ledger;
        }
        std::ofstream(Dir + "/config.ini") << "[Quenlor]\nBenchName=" << name << "\n";
    }
    void Import(int count) { PoolBench::Import(count, PoolSerial, Location); }
    test::CliResult Run(std::vector<std::string> args) const {
        args.insert(args.end(), {"--ledger", Location});
        return test::RunCli(args, Dir);
    }
    test::CliResult Batch(int first, int last, std::vector<std::string> more = {}) const {
        std::vector<std::string> args{"batch",  "--start",  At(first), "--end",
                                      At(last), "--format", "csv"};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
    std::vector<std::string> StationArgs(int first, int last) const {
        return {"station",       "--start",      At(first),  "--end", At(last),
                "--interval-ms", "300",          "--format", "json",  "--ledger",
                Location,        "--until-idle", "3"};
    }
    pid_t StartStation(int first, int last, const std::string& out) const {
        return test::StartCli(StationArgs(first, last), Dir, out);
    }
    std::unique_ptr<ledger::Ledger> Open(ledger::Clock clock = {}) const {
        return ledger::OpenLedger(Location, std::move(clock));
    }
    // The store's clock moves past every reservation's lifetime.
    void AgeReservations() const {
        const auto later = std::chrono::system_clock::now() + ledger::kReservationLifetime + 1min;
        Open([later] { return later; })->ExpireReservations();
    }
    std::optional<ledger::PoolEntry> Entry(const std::string& serial) const {
        return Open()->PoolEntries({serial})[0];
    }
    // Sent or held: it may sit on a box, and only that box gets it.
    bool HeldFor(const std::string& serial, const std::string& boxId) const {
        const auto entry = Entry(serial);
        return entry.has_value() &&
               (entry->State == ledger::PoolState::Sent ||
                entry->State == ledger::PoolState::Held) &&
               entry->Box.BoxId == boxId;
    }
};

// The ledger every bench of a test shares: a SQLite file, or a database of a PostgreSQL server
// of the test's own.
class SharedLedger : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(adb_.Started());
        if (std::string(GetParam()) == "postgres") {
            g_network = 176;
            server_ = std::make_unique<test::PostgresServer>();
            location_ = server_->NewDatabase();
        } else {
            location_ = shared_.Ledger;
        }
    }
    Bench NewBench(const std::string& name) const { return Bench(location_, name); }

    test::TestAdbServer adb_;
    test::PoolBench shared_;
    std::unique_ptr<test::PostgresServer> server_;
    std::string location_;
};

// Every successful record names what its box holds, and no box has more than one.
void ExpectOneSuccessPerBox(ledger::Ledger& book,
                            const std::map<std::string, std::string>& storedByBoxId) {
    std::map<std::string, int> successes;
    for (const ledger::LedgerRecord& record : book.RecordsSince("")) {
        if (record.Outcome != ledger::kOutcomeSucceeded) {
            continue;
        }
        ++successes[record.BoxId];
        const auto stored = storedByBoxId.find(record.BoxId);
        ASSERT_NE(stored, storedByBoxId.end()) << record.BoxId;
        EXPECT_EQ(record.Serial, stored->second) << "a success the box does not hold";
    }
    for (const auto& [boxId, stored] : storedByBoxId) {
        EXPECT_EQ(successes[boxId], stored.empty() ? 0 : 1) << boxId;
    }
}

// A station killed mid-burn (kill -9) after the MAC went out; the box is taken away, and a
// blank box stands there when the station is started again eleven minutes later: the first
// box's serial stays held for it, the new one gets its own.
TEST_P(SharedLedger, AStationKilledMidBurnKeepsItsSerialForItsBoxPastTheReservationAge) {
    Bench bench = NewBench("甲台");
    bench.Import(3);
    BoxSpec slow = Box(11);
    slow.DelayMs = 200;
    auto first = std::make_unique<test::SimulatedBoxes>(std::vector<BoxSpec>{slow});
    ASSERT_TRUE(first->Ready()) << first->Error();
    const std::string firstId = first->CidOf(0);

    const std::string out = bench.Dir + "/first.jsonl";
    const pid_t station = bench.StartStation(11, 11, out);
    ASSERT_TRUE(AwaitReceived(*first, 0, kMacLine)) << test::ReadWholeFile(out + ".err");
    ::kill(-station, SIGKILL);
    EXPECT_EQ(test::WaitExit(station), -SIGKILL);
    first->Stop();
    bench.AgeReservations();

    const auto held = bench.Open()->Held();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].Box.BoxId, firstId);
    test::SimulatedBoxes blank({Box(11)});
    ASSERT_TRUE(blank.Ready()) << blank.Error();
    const std::string again = bench.Dir + "/again.jsonl";
    EXPECT_EQ(test::WaitExit(bench.StartStation(11, 11, again)), 0)
        << test::ReadWholeFile(again) << test::ReadWholeFile(again + ".err");
    const std::string own = StoredSerial(blank, 0);
    EXPECT_FALSE(own.empty());
    EXPECT_NE(own, held[0].Serial);
    EXPECT_TRUE(bench.HeldFor(held[0].Serial, firstId));
    ExpectOneSuccessPerBox(*bench.Open(), {{blank.CidOf(0), own}});
}

// Two benches on separate networks use the same addresses against one pool. A box fails on the
// first after its MAC went out; the second bench's box at that address gets a serial of its own;
// when the first box turns up on the second bench, it gets the serial held for it there.
TEST_P(SharedLedger, TwoBenchesWithTheSameAddressesShareThePoolByBoxNotByAddress) {
    Bench east = NewBench("东台");
    Bench west = NewBench("西台");
    east.Import(4);
    BoxSpec failing = Box(21);
    failing.Cid = "1501004d3447424432520bd1a8e0f2aa";
    failing.DropOn = kSerialLine;
    std::string held;
    {
        test::SimulatedBoxes boxes({failing});
        ASSERT_TRUE(boxes.Ready()) << boxes.Error();
        const test::CliResult run = east.Batch(21, 21);
        ASSERT_EQ(run.ExitCode, 1) << run.Out << run.Err;
        held = test::BatchRows(run.Out).at(0).at(3);
    }
    std::string westOwn;
    {
        test::SimulatedBoxes other({Box(21)});
        ASSERT_TRUE(other.Ready()) << other.Error();
        const test::CliResult run = west.Batch(21, 21);
        EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        westOwn = StoredSerial(other, 0);
        EXPECT_NE(westOwn, held);
        EXPECT_FALSE(westOwn.empty());
    }
    BoxSpec reworked = Box(21);
    reworked.Cid = failing.Cid;
    test::SimulatedBoxes back({reworked});
    ASSERT_TRUE(back.Ready()) << back.Error();
    const test::CliResult run = west.Batch(21, 21);
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(StoredSerial(back, 0), held) << "its own serial, held for it on the other bench";
    const auto book = east.Open();
    EXPECT_EQ(book->Counts().Burnt, 2);
    EXPECT_EQ(book->Counts().Held, 0);
}

// A batch stopped (SIGSTOP, a laptop's lid) while a serial waits reserved for its second box,
// past the reservation's age; another bench takes that serial and burns it. The batch, resumed,
// writes nothing of it into its box.
TEST_P(SharedLedger, ABatchPausedPastTheReservationAgeLosesItsClaimToAnotherBench) {
    Bench paused = NewBench("甲台");
    Bench other = NewBench("乙台");
    paused.Import(4);
    std::vector<BoxSpec> specs = {Box(31), Box(32), Box(34)};
    specs[0].DelayMs = 150;
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    const std::string out = paused.Dir + "/batch.csv";
    const pid_t batch = test::StartCli({"batch", "--start", At(31), "--end", At(32), "--jobs", "1",
                                        "--format", "csv", "--ledger", paused.Location},
                                       paused.Dir, out);
    ASSERT_TRUE(AwaitReceived(boxes, 0, kMacLine)) << test::ReadWholeFile(out + ".err");
    ::kill(-batch, SIGSTOP);
    paused.AgeReservations();
    std::string taken;
    for (const auto& entry :
         paused.Open()->PoolEntries({PoolSerial(0), PoolSerial(1), PoolSerial(2), PoolSerial(3)})) {
        if (entry.has_value() && entry->State == ledger::PoolState::Free && taken.empty()) {
            taken = entry->Serial;
        }
    }
    ASSERT_FALSE(taken.empty());
    const test::CliResult typed =
        other.Run({"burn", "--ip", At(34), "--model", "EC6108V9", "--serial", taken});
    EXPECT_EQ(typed.ExitCode, 0) << typed.Out << typed.Err;
    ::kill(-batch, SIGCONT);
    test::WaitExit(batch);

    EXPECT_EQ(StoredSerial(boxes, 2), taken);
    EXPECT_EQ(StoredSerial(boxes, 1), "") << "its serial was lost to the other bench: nothing sent";
    std::set<std::string> seen;
    for (std::size_t box = 0; box < 3; ++box) {
        const std::string stored = StoredSerial(boxes, box);
        EXPECT_TRUE(stored.empty() || seen.insert(stored).second)
            << "on two boxes: " << stored << "\n"
            << test::ReadWholeFile(out);
    }
    for (const ledger::LedgerRecord& record : paused.Open()->RecordsSince("")) {
        if (record.Serial == taken) {
            EXPECT_TRUE(record.Outcome != ledger::kOutcomeSucceeded || record.Address == At(34))
                << record.Address;
        }
    }
}

// A station, a batch and a single burn per box, all at once over the same four boxes: each box
// is burnt once, and every success is what its box holds.
TEST_P(SharedLedger, AStationABatchAndSingleBurnsOverTheSameBoxesBurnEachOnce) {
    Bench bench = NewBench("甲台");
    Bench beside = NewBench("乙台");
    bench.Import(16);
    std::vector<BoxSpec> specs;
    for (int host = 41; host <= 44; ++host) {
        specs.push_back(Box(host));
        specs.back().DelayMs = 60;
    }
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    std::vector<pid_t> children;
    children.push_back(bench.StartStation(41, 44, bench.Dir + "/station.jsonl"));
    children.push_back(test::StartCli({"batch", "--start", At(41), "--end", At(44), "--jobs", "4",
                                       "--format", "csv", "--ledger", bench.Location},
                                      beside.Dir, beside.Dir + "/batch.csv"));
    for (int host = 41; host <= 44; ++host) {
        children.push_back(test::StartCli({"burn", "--ip", At(host), "--model", "EC6108V9",
                                           "--serial", "next", "--ledger", bench.Location},
                                          bench.Dir,
                                          bench.Dir + "/burn" + std::to_string(host) + ".txt"));
    }
    for (const pid_t child : children) {
        EXPECT_GE(test::WaitExit(child), 0);
    }
    std::map<std::string, std::string> stored;
    std::set<std::string> distinct;
    for (std::size_t box = 0; box < 4; ++box) {
        stored[boxes.CidOf(box)] = StoredSerial(boxes, box);
        EXPECT_FALSE(stored[boxes.CidOf(box)].empty()) << At(41 + static_cast<int>(box));
        distinct.insert(StoredSerial(boxes, box));
    }
    EXPECT_EQ(distinct.size(), 4u);
    const auto book = bench.Open();
    ExpectOneSuccessPerBox(*book, stored);
    EXPECT_EQ(book->Counts().Burnt, 4);
    // What each box holds is burnt in the pool: none of it can go to another box. (A serial a
    // refused burn had reserved may wait out its reservation; it never reached a box.)
    for (const auto& [boxId, serial] : stored) {
        const auto entry = book->PoolEntries({serial})[0];
        ASSERT_TRUE(entry.has_value()) << serial;
        EXPECT_EQ(entry->State, ledger::PoolState::Burnt) << serial;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SharedLedger, ::testing::Values("sqlite", "postgres"),
                         [](const auto& param) { return std::string(param.param); });

// A success recorded to the spool (the server went away mid-burn) whose serial's reservation
// then ages: it stays bound to its box, and a new box at that address on another bench gets a
// serial of its own; the spool, replayed, leaves one success per serial.
TEST(SpooledSuccess, StaysWithItsBoxWhileAnotherBoxTakesTheAddress) {
    test::PostgresServer server;
    const std::string url = server.NewDatabase();
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    Bench first(url, "甲台");
    Bench second(url, "乙台");
    first.Import(4);
    std::string spooled;
    std::string spooledBox;
    {
        BoxSpec slow = Box(51);
        slow.DelayMs = 150;
        test::SimulatedBoxes boxes({slow});
        ASSERT_TRUE(boxes.Ready()) << boxes.Error();
        const std::string out = first.Dir + "/batch.csv";
        const pid_t batch = test::StartCli(
            {"batch", "--start", At(51), "--end", At(51), "--format", "csv", "--ledger", url},
            first.Dir, out);
        ASSERT_TRUE(AwaitReceived(boxes, 0, kMacLine));
        server.Stop();
        EXPECT_EQ(test::WaitExit(batch), 5) << test::ReadWholeFile(out);
        spooled = StoredSerial(boxes, 0);
        spooledBox = boxes.CidOf(0);
        ASSERT_FALSE(spooled.empty());
    }
    server.Start();
    second.AgeReservations();
    EXPECT_TRUE(second.HeldFor(spooled, spooledBox));

    test::SimulatedBoxes next({Box(51)});
    ASSERT_TRUE(next.Ready()) << next.Error();
    const test::CliResult run = second.Batch(51, 51);
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_NE(StoredSerial(next, 0), spooled);

    const test::CliResult replay = first.Run({"pool"});
    EXPECT_NE(replay.Err.find("1 spooled record(s)"), std::string::npos) << replay.Err;
    const auto book = first.Open();
    EXPECT_EQ(book->Counts().Burnt, 2);
    std::map<std::string, int> successes;
    for (const ledger::LedgerRecord& record : book->RecordsSince("")) {
        successes[record.Serial] += record.Outcome == ledger::kOutcomeSucceeded ? 1 : 0;
    }
    EXPECT_EQ(successes[spooled], 1);
    EXPECT_EQ(successes[StoredSerial(next, 0)], 1);
}

// A box that keeps none of a write (its read-back still shows what it had) fails, and its
// serial stays held for it: the next box gets another, the box itself gets it back.
TEST(StaleReadBack, HoldsTheSerialForItsBox) {
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    Bench bench("", "甲台");
    bench.Import(4);
    std::vector<BoxSpec> specs = {Box(61), Box(62)};
    specs[0].LoseWrites = true;
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const test::CliResult run = bench.Batch(61, 61);
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    const std::string held = test::BatchRows(run.Out).at(0).at(3);
    EXPECT_TRUE(bench.HeldFor(held, boxes.CidOf(0)));

    const test::CliResult next = bench.Batch(62, 62);
    EXPECT_EQ(next.ExitCode, 0) << next.Out << next.Err;
    EXPECT_NE(StoredSerial(boxes, 1), held);
    const test::CliResult again = bench.Batch(61, 61);
    EXPECT_EQ(test::BatchRows(again.Out).at(0).at(3), held) << again.Out;
}

// `pool release` of a serial whose burn has just begun is refused; the burn ends with it.
TEST(ReleaseWhileBurning, IsRefusedAndTheBurnKeepsItsSerial) {
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    Bench bench("", "甲台");
    bench.Import(2);
    BoxSpec slow = Box(71);
    slow.DelayMs = 150;
    test::SimulatedBoxes boxes({slow});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string out = bench.Dir + "/batch.csv";
    const pid_t batch = test::StartCli({"batch", "--start", At(71), "--end", At(71), "--format",
                                        "csv", "--ledger", bench.Location},
                                       bench.Dir, out);
    ASSERT_TRUE(AwaitReceived(boxes, 0, kMacLine));
    std::string sent;
    for (const auto& entry : bench.Open()->Held()) {
        sent = entry.Serial;
    }
    ASSERT_FALSE(sent.empty());
    const test::CliResult release = bench.Run({"pool", "release", sent, "--reason", "test"});
    EXPECT_NE(release.ExitCode, 0) << release.Out << release.Err;
    EXPECT_EQ(test::WaitExit(batch), 0) << test::ReadWholeFile(out);
    EXPECT_EQ(StoredSerial(boxes, 0), sent);
    EXPECT_EQ(bench.Entry(sent)->State, ledger::PoolState::Burnt);
}

}  // namespace
}  // namespace quenlor
