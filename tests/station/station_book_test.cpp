// The station's rules address by address: a box is burnt once per arrival, a failed one waits
// for the operator or for leaving, a box is judged gone only by a listing taken while it was
// idle, and an address is probed again only once nothing is held there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/station_book.h"

namespace quenlor::station {
namespace {

DeviceRecord Found(const std::string& address, const std::string& model = "EC6108V9") {
    return DeviceRecord{true, address, "5555", model, "", model};
}

DeviceListing Listing(const std::string& lines) {
    return ParseAdbDevices("List of devices attached\n" + lines);
}

TEST(StationBook, ArrivalsAreHeldOnceAndOnlyAnsweringBoxesCount) {
    StationBook book;
    const std::vector<std::string> plan = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"};
    EXPECT_EQ(book.Arrive(Found("10.0.0.1")), Arrival::Burn);
    EXPECT_EQ(book.Arrive(Found("10.0.0.1")), Arrival::Ignored) << "held: not burnt again";
    EXPECT_EQ(book.Arrive(Found("10.0.0.2", "NOSUCHBOX")), Arrival::Unrecognised);
    EXPECT_EQ(book.Arrive(DeviceRecord{true, "10.0.0.3", "", "", "", ""}), Arrival::Ignored)
        << "an echo without an ADB port is no box";
    EXPECT_EQ(book.Arrive(DeviceRecord{true, "10.0.0.4", "5555", "", "", ""}), Arrival::Ignored)
        << "adb did not connect: probed again next round";
    EXPECT_EQ(book.Unheld(plan), (std::vector<std::string>{"10.0.0.3", "10.0.0.4"}));
    EXPECT_TRUE(book.AnyBurning());
    EXPECT_EQ(book.Idle(), (std::vector<std::string>{"10.0.0.2"}));
}

TEST(StationBook, OnlyBoxesIdleBeforeTheListingAreJudgedGone) {
    StationBook book;
    book.Arrive(Found("10.0.0.1"));
    book.Arrive(Found("10.0.0.2"));
    book.Finished("10.0.0.2", BoxPhase::Succeeded);
    const std::vector<std::string> idle = book.Idle();  // .1 still burning
    book.Finished("10.0.0.1", BoxPhase::Succeeded);     // ends while adb lists the devices
    const auto gone = book.Departures(idle, Listing("10.0.0.2:5555\toffline\n"));
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].Box.Address, "10.0.0.2");
    EXPECT_EQ(book.Find("10.0.0.1")->Phase, BoxPhase::Succeeded)
        << "its burn had the connection down; the next round's listing decides";
    EXPECT_EQ(book.Unheld({"10.0.0.1", "10.0.0.2"}), (std::vector<std::string>{"10.0.0.2"}));
    EXPECT_EQ(book.Arrive(Found("10.0.0.2")), Arrival::Burn) << "whatever answers next is new";
    EXPECT_TRUE(book.Departures(book.Idle(), Listing("10.0.0.1:5555\tdevice\n")).empty());
}

TEST(StationBook, OnlyAFailedOrUnstartedBoxIsRetried) {
    StationBook book;
    const std::vector<std::pair<BoxPhase, bool>> cases = {
        {BoxPhase::Failed, true},        {BoxPhase::NotStarted, true}, {BoxPhase::Succeeded, false},
        {BoxPhase::AlreadyBurnt, false}, {BoxPhase::Burning, false},
    };
    for (const auto& [phase, retried] : cases) {
        SCOPED_TRACE(static_cast<int>(phase));
        book.Arrive(Found("10.0.0.1"));
        book.Finished("10.0.0.1", phase);
        EXPECT_EQ(book.Retry("10.0.0.1"), retried);
        EXPECT_EQ(book.Find("10.0.0.1") == nullptr, retried);
        book.Departures({"10.0.0.1"}, Listing(""));  // forgets whatever is left
        book.Finished("10.0.0.1", BoxPhase::Failed);
        book.Departures({"10.0.0.1"}, Listing(""));
    }
    book.Arrive(Found("10.0.0.2", "NOSUCHBOX"));
    EXPECT_FALSE(book.Retry("10.0.0.2"));
    EXPECT_FALSE(book.Retry("10.0.0.9"));
}

TEST(StationBook, ABoxThatKeepsFailingIsBackedOffRoundsThatGrow) {
    const std::pair<int, int> waits[] = {{0, 0}, {1, 0}, {2, 2}, {3, 4}, {4, 8}, {7, 64}, {30, 64}};
    for (const auto& [failures, rounds] : waits) {
        EXPECT_EQ(RoundsBackedOff(failures), rounds) << failures;
    }

    // A box that restarts at every read: it fails, leaves and comes back each round. Burnt
    // on each of its first two arrivals, then only once its wait has passed.
    StationBook book;
    std::vector<int> burntInRound;
    for (int round = 0; round < 12; ++round) {
        book.NextRound();
        if (book.Arrive(Found("10.0.0.1")) == Arrival::Burn) {
            burntInRound.push_back(round);
            book.Finished("10.0.0.1", BoxPhase::Failed);
            book.Departures({"10.0.0.1"}, Listing(""));
        }
    }
    EXPECT_EQ(burntInRound, (std::vector<int>{0, 1, 3, 7}));

    // Once it succeeds, its failures are forgotten.
    for (int round = 0; round < 8; ++round) {
        book.NextRound();
    }
    ASSERT_EQ(book.Arrive(Found("10.0.0.1")), Arrival::Burn);
    book.Finished("10.0.0.1", BoxPhase::Succeeded);
    book.Departures({"10.0.0.1"}, Listing(""));
    book.NextRound();
    ASSERT_EQ(book.Arrive(Found("10.0.0.1")), Arrival::Burn);
    book.Finished("10.0.0.1", BoxPhase::Failed);
    book.Departures({"10.0.0.1"}, Listing(""));
    book.NextRound();
    EXPECT_EQ(book.Arrive(Found("10.0.0.1")), Arrival::Burn) << "one failure in a row: no wait";
}

TEST(StationBook, ABoxPutWhereAFailingOneStoodIsNotKeptWaiting) {
    StationBook book;
    DeviceRecord failing = Found("10.0.0.1");
    failing.BoxId = "cid-failing";
    DeviceRecord other = Found("10.0.0.1");
    other.BoxId = "cid-other";
    for (int round = 0; round < 2; ++round) {
        book.NextRound();
        ASSERT_EQ(book.Arrive(failing), Arrival::Burn);
        book.Finished("10.0.0.1", BoxPhase::Failed);
        book.Departures({"10.0.0.1"}, Listing(""));
    }
    book.NextRound();
    EXPECT_EQ(book.Arrive(failing), Arrival::Ignored) << "backed off";
    EXPECT_EQ(book.Arrive(other), Arrival::Burn) << "another box inherits no wait";
}

TEST(StationBook, ABoxLeavesOnlyAfterItsPortWentUnansweredRoundsInARow) {
    StationBook book;
    book.Arrive(Found("10.0.0.1"));
    book.Arrive(Found("10.0.0.2"));
    book.Finished("10.0.0.1", BoxPhase::Succeeded);
    // .2 is burning: a silent port then says nothing about it.
    const std::vector<std::pair<std::vector<PortAnswer>, std::size_t>> rounds = {
        {{{"10.0.0.1", false}, {"10.0.0.2", false}}, 0},
        {{{"10.0.0.1", true}}, 0},  // an answer forgives the round before
        {{{"10.0.0.1", false}, {"10.0.0.2", false}}, 0},
        {{{"10.0.0.1", false}, {"10.0.0.2", false}}, 1},
    };
    for (const auto& [answers, gone] : rounds) {
        EXPECT_EQ(book.Unanswered(answers, 2).size(), gone);
    }
    EXPECT_EQ(book.Find("10.0.0.1"), nullptr);
    ASSERT_NE(book.Find("10.0.0.2"), nullptr);
    EXPECT_EQ(book.Find("10.0.0.2")->Phase, BoxPhase::Burning);
}

}  // namespace
}  // namespace quenlor::station
