// Boxes unplugged without a goodbye: their power is cut, no FIN or RST reaches the host, and
// adb (which sends nothing on an idle connection) goes on listing them as `device`. The
// station must see them leave by their silence and burn what boots at their addresses next,
// through the real adb. Addresses 127.0.194.x are this test's own.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "cli_process.h"
#include "ledger/ledger.h"
#include "simulated_boxes.h"
#include "station_events.h"
#include "station_run.h"
#include "test_adb_server.h"

namespace quenlor {
namespace {

using test::BoxSpec;
using test::SimulatedBoxes;
using test::StoredSerial;

std::string At(int host) {
    return "127.0.194." + std::to_string(host);
}

BoxSpec Box(int host) {
    return test::ModelBox(At(host), "EC6108V9");
}

struct Bench : test::StationRun {
    Bench() : StationRun(At) {}

    bool Await(const std::string& event, int host, std::size_t count = 1) const {
        return test::AwaitStationEvents(Out, event, At(host), count);
    }
    std::vector<test::StationEvent> Events(const std::string& event, int host) const {
        return test::EventsOf(test::StationEventsIn(Out), event, At(host));
    }
};

bool AdbListsAsDevice(const test::TestAdbServer& adb, const std::string& endpoint) {
    return adb.Adb({"devices"}).Output.find(endpoint + "\tdevice") != std::string::npos;
}

TEST(StationPowerCut, ABlankBoxBootingWhereAPowerCutOneStoodIsBurntOnceWithItsOwnSerial) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    SimulatedBoxes first({Box(1)});
    ASSERT_TRUE(first.Ready()) << first.Error();
    bench.Import(4);
    const pid_t station = bench.Start(1, 1, {"--until-idle", "60"});
    ASSERT_GT(station, 0);
    ASSERT_TRUE(bench.Await("succeeded", 1)) << bench.Said();
    const std::string firstSerial = StoredSerial(first, 0);

    ASSERT_TRUE(first.PowerCut());
    EXPECT_TRUE(AdbListsAsDevice(adb, At(1) + ":5555")) << "adb does not see a power cut";
    ASSERT_TRUE(bench.Await("left", 1)) << bench.Said();
    EXPECT_FALSE(AdbListsAsDevice(adb, At(1) + ":5555")) << "its dead connection was ended";
    EXPECT_NE(bench.Events("left", 1)[0].Detail.find("无应答"), std::string::npos);
    // Unburnt boxes share one default MAC, so DHCP hands the new one the same address.
    SimulatedBoxes blank({Box(1)});
    ASSERT_TRUE(blank.Ready()) << blank.Error();
    ASSERT_TRUE(bench.Await("succeeded", 1, 2)) << bench.Said();
    ::kill(station, SIGTERM);
    EXPECT_EQ(test::WaitExit(station), 130) << bench.Said();

    const auto arrived = bench.Events("arrived", 1);
    const auto succeeded = bench.Events("succeeded", 1);
    ASSERT_EQ(arrived.size(), 2u) << bench.Said();
    ASSERT_EQ(succeeded.size(), 2u) << bench.Said();
    EXPECT_EQ(arrived[1].BoxId, blank.CidOf(0)) << "read afresh, its identity included";
    EXPECT_EQ(test::SerialLinesSent(blank, 0), 1u);
    EXPECT_EQ(StoredSerial(blank, 0), succeeded[1].Serial);
    EXPECT_NE(succeeded[1].Serial, firstSerial);
    EXPECT_EQ(StoredSerial(first, 0), firstSerial);
    const auto entry = ledger::OpenLedger(bench.Ledger)->PoolEntries({firstSerial})[0];
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->State, ledger::PoolState::Burnt);
    EXPECT_EQ(entry->Box.BoxId, first.CidOf(0)) << "the old box's serial stays its own";
}

// Every burn and identification starts with a connection of its own (the box's endpoint
// disconnected, then connected), so the dead one adb still lists never carries a command: a
// batch run right after a swap reaches the new box at once.
TEST(StationPowerCut, ABatchRightAfterASwapBurnsTheNewBoxNotADeadConnection) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    SimulatedBoxes first({Box(21)});
    ASSERT_TRUE(first.Ready()) << first.Error();
    bench.Import(4);
    const auto burn = test::RunCli({"burn", "--ip", At(21), "--model", "EC6108V9", "--serial",
                                    "next", "--ledger", bench.Ledger},
                                   bench.Dir);
    ASSERT_EQ(burn.ExitCode, 0) << burn.Out << burn.Err;

    ASSERT_TRUE(first.PowerCut());
    SimulatedBoxes blank({Box(21)});
    ASSERT_TRUE(blank.Ready()) << blank.Error();
    ASSERT_TRUE(AdbListsAsDevice(adb, At(21) + ":5555"));
    const auto batch = test::RunCli(
        {"batch", "--start", At(21), "--end", At(21), "--ledger", bench.Ledger}, bench.Dir);
    EXPECT_EQ(batch.ExitCode, 0) << batch.Out << batch.Err;
    EXPECT_EQ(batch.Out.find("无响应"), std::string::npos) << batch.Out;
    EXPECT_EQ(test::SerialLinesSent(blank, 0), 1u) << batch.Out;
    EXPECT_FALSE(StoredSerial(blank, 0).empty());
    EXPECT_NE(StoredSerial(blank, 0), StoredSerial(first, 0));
}

// Forty boxes held; two lose power at once. One is replaced by a blank box, the other's power
// comes back (the same box, the same hardware identity): the blank one is burnt, the returning
// one is not burnt again, and none of the thirty-eight others is touched.
TEST(StationPowerCut, TwoOfFortyCutAtOnceOneReplacedOneBack) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    std::vector<BoxSpec> steadySpecs;
    for (int host = 1; host <= 38; ++host) {
        steadySpecs.push_back(Box(host + 100));
    }
    SimulatedBoxes steady(steadySpecs);
    SimulatedBoxes replaced({Box(139)});
    SimulatedBoxes returning({Box(140)});
    ASSERT_TRUE(steady.Ready()) << steady.Error();
    ASSERT_TRUE(replaced.Ready()) << replaced.Error();
    ASSERT_TRUE(returning.Ready()) << returning.Error();
    bench.Import(45);
    const pid_t station = bench.Start(101, 140, {"--until-idle", "90"});
    ASSERT_GT(station, 0);
    for (int host = 101; host <= 140; ++host) {
        ASSERT_TRUE(bench.Await("succeeded", host)) << host << bench.Said();
    }

    ASSERT_TRUE(replaced.PowerCut());
    ASSERT_TRUE(returning.PowerCut());
    ASSERT_TRUE(bench.Await("left", 139)) << bench.Said();
    ASSERT_TRUE(bench.Await("left", 140)) << bench.Said();
    SimulatedBoxes blank({Box(139)});
    ASSERT_TRUE(blank.Ready()) << blank.Error();
    ASSERT_TRUE(returning.Restart()) << returning.Error();
    ASSERT_TRUE(bench.Await("succeeded", 139, 2)) << bench.Said();
    ASSERT_TRUE(bench.Await("skipped", 140)) << bench.Said();
    ::kill(station, SIGTERM);
    EXPECT_EQ(test::WaitExit(station), 130) << bench.Said();

    const auto back = bench.Events("skipped", 140);
    EXPECT_EQ(back[0].Outcome, "already-burnt");
    EXPECT_EQ(back[0].BoxId, returning.CidOf(0));
    EXPECT_EQ(test::SerialLinesSent(returning, 0), 1u) << "a box whose power came back";
    EXPECT_EQ(test::SerialLinesSent(blank, 0), 1u);
    std::vector<std::pair<const SimulatedBoxes*, std::size_t>> all = {
        {&replaced, 0}, {&returning, 0}, {&blank, 0}};
    for (std::size_t box = 0; box < steadySpecs.size(); ++box) {
        EXPECT_EQ(test::SerialLinesSent(steady, box), 1u) << box;
        EXPECT_TRUE(bench.Events("left", 101 + static_cast<int>(box)).empty()) << box;
        all.emplace_back(&steady, box);
    }
    test::ExpectDistinctSerials(all);
}

}  // namespace
}  // namespace quenlor
