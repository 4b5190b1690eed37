// quenlor-cli station through the real adb client against simulated boxes that come and go
// while it runs. Addresses 127.0.191.x are this test's own.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "burn/model_table.h"
#include "burn/recipes.h"
#include "cli_process.h"
#include "ledger/ledger.h"
#include "ledger/ledger_text.h"
#include "pool_bench.h"
#include "simulated_boxes.h"
#include "station_events.h"
#include "station_run.h"
#include "temp_folder.h"
#include "test_adb_server.h"

namespace quenlor {
namespace {

using namespace std::chrono_literals;
using test::BoxSpec;

std::string At(int host) {
    return "127.0.191." + std::to_string(host);
}

BoxSpec Box(int host, const std::string& model = "EC6108V9") {
    return test::ModelBox(At(host), model);
}

using Event = test::StationEvent;
using test::ExpectDistinctSerials;
using test::SerialLinesSent;
using test::StoredSerial;

std::string ReadFile(const std::string& path) {
    return test::ReadWholeFile(path);
}

std::vector<Event> EventsIn(const std::string& path) {
    return test::StationEventsIn(path);
}

std::vector<Event> Of(const std::vector<Event>& events, const std::string& name,
                      const std::string& address) {
    return test::EventsOf(events, name, address);
}

bool AwaitEvents(const std::string& path, const std::string& name, const std::string& address,
                 std::size_t count = 1) {
    return test::AwaitStationEvents(path, name, address, count);
}

struct Bench : test::StationRun {
    Bench() : StationRun(At) {}
};

TEST(StationEndToEnd, BoxesArrivingWhileItRunsAreBurntOnceAndAFailedOneIsNotRetried) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    std::vector<BoxSpec> present = {Box(1), Box(2), Box(3, "NOSUCHBOX")};
    present[1].LoseWrites = true;  // the read-back finds nothing: failed
    test::SimulatedBoxes early(present);
    ASSERT_TRUE(early.Ready()) << early.Error();
    bench.Import(10);
    // .1 was burnt and recorded before the station started.
    const test::CliResult burnt = test::RunCli({"burn", "--ip", At(1), "--model", "EC6108V9",
                                                "--serial", "next", "--ledger", bench.Ledger},
                                               bench.Dir);
    ASSERT_EQ(burnt.ExitCode, 0) << burnt.Out << burnt.Err;
    const std::string firstSerial = StoredSerial(early, 0);

    const pid_t station = bench.Start(1, 8);
    ASSERT_GT(station, 0);
    ASSERT_TRUE(AwaitEvents(bench.Out, "failed", At(2))) << bench.Said();
    test::SimulatedBoxes late({Box(4), Box(5)});
    ASSERT_TRUE(late.Ready()) << late.Error();
    EXPECT_EQ(test::WaitExit(station), 1) << bench.Said();

    const std::vector<Event> events = EventsIn(bench.Out);
    const auto skippedBurnt = Of(events, "skipped", At(1));
    ASSERT_EQ(skippedBurnt.size(), 1u) << bench.Said();
    EXPECT_EQ(skippedBurnt[0].Outcome, "already-burnt");
    EXPECT_NE(skippedBurnt[0].Detail.find(firstSerial), std::string::npos)
        << skippedBurnt[0].Detail;
    EXPECT_EQ(Of(events, "burning", At(2)).size(), 1u) << "a failed box is not tried again";
    const auto unrecognised = Of(events, "skipped", At(3));
    ASSERT_EQ(unrecognised.size(), 1u) << bench.Said();
    EXPECT_EQ(unrecognised[0].Detail, "型号未识别");
    EXPECT_TRUE(Of(events, "burning", At(3)).empty());
    for (int host : {4, 5}) {
        EXPECT_EQ(Of(events, "arrived", At(host)).size(), 1u) << bench.Said();
        EXPECT_EQ(Of(events, "succeeded", At(host)).size(), 1u) << bench.Said();
    }
    EXPECT_TRUE(Of(events, "left", At(1)).empty()) << "a box that stays is never judged gone";

    EXPECT_EQ(SerialLinesSent(early, 0), 1u) << "only the burn before the station";
    EXPECT_EQ(SerialLinesSent(early, 1), 1u);
    EXPECT_EQ(SerialLinesSent(late, 0), 1u);
    EXPECT_EQ(SerialLinesSent(late, 1), 1u);
    EXPECT_EQ(StoredSerial(early, 0), firstSerial);
    ExpectDistinctSerials({{&early, 0}, {&late, 0}, {&late, 1}});
    EXPECT_EQ(ledger::OpenLedger(bench.Ledger)->RecordsSince("").size(), 4u)
        << "the burn before, the failed one, the two that arrived";
}

TEST(StationEndToEnd, ASwappedBoxIsBurntAndARestartedOneIsNot) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    auto first = std::make_unique<test::SimulatedBoxes>(std::vector<BoxSpec>{Box(11)});
    test::SimulatedBoxes restarting({Box(12)});
    ASSERT_TRUE(first->Ready()) << first->Error();
    ASSERT_TRUE(restarting.Ready()) << restarting.Error();
    bench.Import(10);

    const pid_t station = bench.Start(11, 12);
    ASSERT_GT(station, 0);
    ASSERT_TRUE(AwaitEvents(bench.Out, "succeeded", At(11))) << bench.Said();
    ASSERT_TRUE(AwaitEvents(bench.Out, "succeeded", At(12))) << bench.Said();

    // Another box at the same address: it leaves, the new one arrives and is burnt.
    first->Stop();
    ASSERT_TRUE(AwaitEvents(bench.Out, "left", At(11))) << bench.Said();
    test::SimulatedBoxes swapped({Box(11)});
    ASSERT_TRUE(swapped.Ready()) << swapped.Error();
    ASSERT_TRUE(AwaitEvents(bench.Out, "succeeded", At(11), 2)) << bench.Said();

    // The same box restarted: it leaves, comes back holding its serial, and is left alone.
    restarting.Stop();
    ASSERT_TRUE(AwaitEvents(bench.Out, "left", At(12))) << bench.Said();
    ASSERT_TRUE(restarting.Restart()) << restarting.Error();
    ASSERT_TRUE(AwaitEvents(bench.Out, "skipped", At(12))) << bench.Said();
    EXPECT_EQ(test::WaitExit(station), 0) << bench.Said();

    const std::vector<Event> events = EventsIn(bench.Out);
    // The events name each box by its own id: the swapped one is another box at the address,
    // the restarted one the same box.
    const auto arrived11 = Of(events, "arrived", At(11));
    const auto succeeded11 = Of(events, "succeeded", At(11));
    ASSERT_EQ(arrived11.size(), 2u);
    ASSERT_EQ(succeeded11.size(), 2u);
    EXPECT_EQ(arrived11[0].BoxId, first->CidOf(0));
    EXPECT_EQ(arrived11[1].BoxId, swapped.CidOf(0));
    EXPECT_NE(first->CidOf(0), swapped.CidOf(0));
    EXPECT_EQ(succeeded11[0].BoxId, first->CidOf(0));
    EXPECT_EQ(succeeded11[1].BoxId, swapped.CidOf(0));
    const auto arrived12 = Of(events, "arrived", At(12));
    ASSERT_EQ(arrived12.size(), 2u);
    EXPECT_EQ(arrived12[0].BoxId, restarting.CidOf(0));
    EXPECT_EQ(arrived12[1].BoxId, restarting.CidOf(0));
    EXPECT_EQ(Of(events, "skipped", At(12))[0].Outcome, "already-burnt");
    EXPECT_EQ(SerialLinesSent(*first, 0), 1u);
    EXPECT_EQ(SerialLinesSent(swapped, 0), 1u);
    EXPECT_EQ(SerialLinesSent(restarting, 0), 1u) << "a restarted box is not burnt again";
    ExpectDistinctSerials({{first.get(), 0}, {&swapped, 0}, {&restarting, 0}});
}

// The station's everyday case: a box fails after its serial's MAC went out and is taken to be
// reworked; a blank box is plugged in at the same place (DHCP gives it the same address). It is
// burnt with a serial of its own, and the first box's stays held for that box alone.
TEST(StationEndToEnd, ABlankBoxWhereAFailedOneStoodGetsItsOwnSerial) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    BoxSpec failing = Box(41);
    failing.DropOn = test::kEc6108SerialLine;  // after the MAC line went out
    auto first = std::make_unique<test::SimulatedBoxes>(std::vector<BoxSpec>{failing});
    ASSERT_TRUE(first->Ready()) << first->Error();
    const std::string firstId = first->CidOf(0);
    bench.Import(4);

    const pid_t station = bench.Start(41, 41);
    ASSERT_GT(station, 0);
    ASSERT_TRUE(AwaitEvents(bench.Out, "failed", At(41))) << bench.Said();
    first->Stop();
    ASSERT_TRUE(AwaitEvents(bench.Out, "left", At(41))) << bench.Said();
    test::SimulatedBoxes blank({Box(41)});
    ASSERT_TRUE(blank.Ready()) << blank.Error();
    ASSERT_TRUE(AwaitEvents(bench.Out, "succeeded", At(41))) << bench.Said();
    EXPECT_EQ(test::WaitExit(station), 1) << bench.Said();

    const std::vector<Event> events = EventsIn(bench.Out);
    const std::string held = Of(events, "failed", At(41))[0].Serial;
    const std::string own = Of(events, "succeeded", At(41))[0].Serial;
    EXPECT_NE(own, held);
    EXPECT_EQ(StoredSerial(blank, 0), own) << "what the new box holds is its own serial";
    const auto book = ledger::OpenLedger(bench.Ledger);
    const auto entry = book->PoolEntries({held})[0];
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->State, ledger::PoolState::Held);
    EXPECT_EQ(entry->Box.BoxId, firstId);
}

// Boxes whose family keeps its serial where it cannot be read back: a station started again over
// them finds each burnt by its hardware identity, takes no serial and writes nothing.
TEST(StationEndToEnd, ARestartOverFamiliesThatCannotBeReadBackBurnsNothing) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> families = {
        {"CM101s", {"swdevinfo", "serialno"}},      // recipe 0
        {"CM201-2_CH", {"writedeviceinfo", "sn"}},  // 5
        {"E900V21E", {"skset", "sn"}},              // 6
    };
    std::vector<BoxSpec> specs;
    for (std::size_t n = 0; n < families.size(); ++n) {
        specs.push_back(Box(51 + static_cast<int>(n), families[n].first));
    }
    specs[1].Equipment = "CM201-2";  // told from CM201-2_ZN by its build
    specs[1].BuildId = "KOT49H";
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    bench.Import(5);
    EXPECT_EQ(test::WaitExit(bench.Start(51, 53)), 0) << bench.Said();
    std::vector<std::string> stored;
    for (std::size_t n = 0; n < families.size(); ++n) {
        const auto& [tool, field] = families[n].second;
        stored.push_back(boxes.ToolValue(n, tool, field));
        EXPECT_FALSE(stored.back().empty()) << families[n].first;
    }

    bench.Out = bench.Dir + "/again.jsonl";
    EXPECT_EQ(test::WaitExit(bench.Start(51, 53)), 0) << bench.Said();
    EXPECT_TRUE(Of(EventsIn(bench.Out), "succeeded", "").empty()) << bench.Said();
    for (std::size_t n = 0; n < families.size(); ++n) {
        const auto& [tool, field] = families[n].second;
        EXPECT_EQ(boxes.ToolValue(n, tool, field), stored[n]) << families[n].first;
        EXPECT_EQ(Of(EventsIn(bench.Out), "skipped", At(51 + static_cast<int>(n))).size(), 1u)
            << bench.Said();
    }
    const auto book = ledger::OpenLedger(bench.Ledger);
    EXPECT_EQ(book->RecordsSince("").size(), 3u);
    EXPECT_EQ(book->Counts().Free, 2);
}

// More boxes than free serials, most of them burnt before: the station burns the new ones and
// does not say the pool is dry while it is not.
TEST(StationEndToEnd, BurntBoxesTakeNoSerialSoAShortPoolStillServesTheNewOnes) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    std::vector<BoxSpec> specs;
    for (int host = 61; host <= 66; ++host) {
        specs.push_back(Box(host));
    }
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    bench.Import(6);
    const test::CliResult batch = test::RunCli(
        {"batch", "--start", At(61), "--end", At(65), "--ledger", bench.Ledger}, bench.Dir);
    ASSERT_EQ(batch.ExitCode, 0) << batch.Out << batch.Err;

    EXPECT_EQ(test::WaitExit(bench.Start(61, 66)), 0) << bench.Said();
    const std::vector<Event> events = EventsIn(bench.Out);
    EXPECT_EQ(Of(events, "succeeded", "").size(), 1u) << bench.Said();
    EXPECT_EQ(Of(events, "succeeded", At(66)).size(), 1u) << bench.Said();
    for (const Event& event : Of(events, "skipped", "")) {
        EXPECT_NE(event.Detail, ledger::kMsgPoolEmpty) << bench.Said();
    }
    ExpectDistinctSerials(
        {{&boxes, 0}, {&boxes, 1}, {&boxes, 2}, {&boxes, 3}, {&boxes, 4}, {&boxes, 5}});
    EXPECT_EQ(ledger::OpenLedger(bench.Ledger)->Counts().Burnt, 6);
}

TEST(StationEndToEnd, ThePoolRunningOutEndsItWithFourAfterTheRunningBoxes) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    test::SimulatedBoxes boxes({Box(21), Box(22), Box(23)});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    bench.Import(2);

    const pid_t station = bench.Start(21, 23);
    ASSERT_GT(station, 0);
    EXPECT_EQ(test::WaitExit(station), 4) << bench.Said();
    const std::vector<Event> events = EventsIn(bench.Out);
    std::size_t succeeded = 0;
    std::size_t poolEmpty = 0;
    for (const Event& event : events) {
        succeeded += event.Name == "succeeded" ? 1 : 0;
        poolEmpty += event.Name == "skipped" && event.Detail == ledger::kMsgPoolEmpty ? 1 : 0;
    }
    EXPECT_EQ(succeeded, 2u) << bench.Said();
    EXPECT_EQ(poolEmpty, 1u) << bench.Said();
    const std::string err = ReadFile(bench.Out + ".err");
    EXPECT_EQ(err.find("PoolLowWarning"), err.rfind("PoolLowWarning")) << "said once: " << err;
    EXPECT_NE(err.find("PoolLowWarning"), std::string::npos) << err;
    std::size_t burnt = 0;
    for (std::size_t box = 0; box < 3; ++box) {
        EXPECT_LE(SerialLinesSent(boxes, box), 1u);
        burnt += SerialLinesSent(boxes, box);
    }
    EXPECT_EQ(burnt, 2u);
    ExpectDistinctSerials({{&boxes, 0}, {&boxes, 1}, {&boxes, 2}});
}

// SIGTERM (a service stop) while a box burns: it finishes and is recorded, the station exits
// with 130.
TEST(StationEndToEnd, AStopLetsTheRunningBoxFinishAndRecordsIt) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    BoxSpec slow = Box(31);
    slow.DelayMs = 150;
    test::SimulatedBoxes boxes({slow});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    bench.Import(5);

    const pid_t station = bench.Start(31, 31, {});
    ASSERT_GT(station, 0);
    ASSERT_TRUE(AwaitEvents(bench.Out, "burning", At(31))) << bench.Said();
    ::kill(station, SIGTERM);
    EXPECT_EQ(test::WaitExit(station), 130) << bench.Said();
    const std::vector<Event> events = EventsIn(bench.Out);
    ASSERT_EQ(Of(events, "succeeded", At(31)).size(), 1u) << bench.Said();
    const auto records = ledger::OpenLedger(bench.Ledger)->RecordsSince("");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Serial, StoredSerial(boxes, 0));
    // By this bench and its operator, as a single burn's record is.
    EXPECT_EQ(records[0].Bench, ledger::BenchName(bench.Dir + "/config.ini")) << "bench";
    EXPECT_EQ(records[0].Operator, ledger::OperatorName(bench.Dir + "/config.ini")) << "operator";
}

}  // namespace
}  // namespace quenlor
