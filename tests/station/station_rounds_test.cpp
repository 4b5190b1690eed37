// The station's rounds with a scripted adb and a ledger file of the test's own: a present box
// is looked at only through `adb devices` and a connect to its port, once a round for all; a
// failed box is not burnt again while present, but is on Retry with its held serial; a box
// whose connection is gone, or whose port stops answering though adb still lists it, is told
// as left and whatever answers there next is burnt as a new box.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "ledger/record_spool.h"
#include "scripted_bench.h"
#include "station/station.h"
#include "temp_folder.h"

namespace quenlor::station {
namespace {

const std::string kGood = "127.0.192.1";
const std::string kFailing = "127.0.192.2";

class StationRounds : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        ledger_ = ledger::OpenLedger((folder_.Path() / "ledger.db").string());
        std::vector<std::string> serials;
        for (int n = 0; n < 6; ++n) {
            serials.push_back("00112233445566778899AABB0000000" + std::to_string(n));
        }
        ledger_->ImportSerials(serials);
        StationOptions options;
        options.Addresses = {kGood, kFailing};
        options.Batch.Verify = false;  // the read-back has tests of its own
        StationCallbacks callbacks;
        callbacks.OnEvent = [this](const StationEvent& event) {
            std::lock_guard<std::mutex> lock(eventsMutex_);
            events_.push_back(event);
        };
        callbacks.OnPoolLow = [this](long long) { ++poolLowTold_; };
        station_ = std::make_unique<Station>(
            options, StationDependencies{bench_, bench_, *ledger_, {}}, callbacks);
    }

    void Round() {
        station_->Round(stop_);
        station_->WaitForBurns();
    }
    // The events of the address so far, as "event serial".
    std::vector<std::string> Told(const std::string& address) {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        std::vector<std::string> told;
        for (const StationEvent& event : events_) {
            if (event.Address == address) {
                told.push_back(std::string(EventName(event.Kind)) +
                               (event.Serial.empty() ? "" : " " + event.Serial));
            }
        }
        return told;
    }

    test::TempFolder folder_;
    std::unique_ptr<ledger::Ledger> ledger_;
    test::ScriptedBench bench_{kGood, kFailing};
    std::atomic<bool> stop_{false};
    std::mutex eventsMutex_;
    std::vector<StationEvent> events_;
    int poolLowTold_ = 0;
    std::unique_ptr<Station> station_;
};

TEST_F(StationRounds, PresentBoxesAreLookedAtOnlyThroughAdbDevices) {
    Round();
    const std::vector<std::string> good = Told(kGood);
    ASSERT_EQ(good.size(), 3u);
    EXPECT_EQ(good[0], "arrived");
    EXPECT_EQ(good[2], "succeeded " + good[1].substr(8));
    const std::vector<std::string> failing = Told(kFailing);
    ASSERT_EQ(failing.size(), 3u);
    EXPECT_EQ(failing[2].substr(0, 6), "failed");
    EXPECT_TRUE(station_->PoolLow());
    EXPECT_EQ(poolLowTold_, 1);

    bench_.SetDevices(test::Listed(kGood + ":5555\tdevice\n" + kFailing + ":5555\tdevice"));
    const std::size_t before = bench_.Lines().size();
    for (int round = 0; round < 3; ++round) {
        Round();
    }
    const std::vector<std::string> lines = bench_.Lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
              std::vector<std::string>(3, "adb devices"))
        << "nothing sent to a present box, the failed one not tried again";
    EXPECT_EQ(Told(kFailing).size(), 3u);

    // The operator asks again. The failed box's serial stays held for it, but a box known by its
    // address alone (no hardware identity read here) is handed nothing held: a fresh serial.
    EXPECT_FALSE(station_->Retry(kGood));
    EXPECT_TRUE(station_->Retry(kFailing));
    Round();
    const std::vector<std::string> again = Told(kFailing);
    ASSERT_EQ(again.size(), 6u);
    EXPECT_NE(again[4], failing[1]) << "an address is not a box";
    EXPECT_EQ(poolLowTold_, 1) << "the warning is told once";
}

TEST_F(StationRounds, ABoxWhoseConnectionIsGoneLeavesAndWhatAnswersNextIsNew) {
    Round();
    // Offline, or not listed at all: gone either way; adb saying nothing usable judges no one.
    bench_.SetDevices("adb: cannot connect to daemon at tcp:5037: Connection refused\n");
    Round();
    ASSERT_EQ(Told(kGood).size(), 3u);
    ASSERT_EQ(Told(kFailing).size(), 3u);
    bench_.SetDevices(test::Listed(kGood + ":5555\toffline"));
    Round();
    std::vector<std::string> good = Told(kGood);
    ASSERT_EQ(good.size(), 7u) << "left, then arrived and burnt afresh in the same round";
    EXPECT_EQ(good[3], "left");
    EXPECT_EQ(good[4], "arrived");
    EXPECT_NE(good[5], good[1]) << "a new box, a new serial";
    EXPECT_EQ(Told(kFailing)[3], "left");
}

TEST_F(StationRounds, ABoxThatStopsAnsweringLeavesThoughAdbStillListsIt) {
    Round();
    bench_.SetDevices(test::Listed(kGood + ":5555\tdevice\n" + kFailing + ":5555\tdevice"));
    // One round unanswered is forgiven: the network's, not the box's.
    bench_.SetPowered(kGood, false);
    Round();
    bench_.SetPowered(kGood, true);
    Round();
    bench_.SetPowered(kGood, false);
    Round();
    ASSERT_EQ(Told(kGood).size(), 3u);
    Round();
    std::vector<std::string> good = Told(kGood);
    ASSERT_EQ(good.size(), 4u);
    EXPECT_EQ(good[3], "left");
    {
        std::lock_guard<std::mutex> lock(eventsMutex_);
        EXPECT_NE(events_.back().Detail.find("2 轮无应答"), std::string::npos)
            << events_.back().Detail;
    }
    const std::vector<std::string> lines = bench_.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "adb disconnect " + kGood + ":5555"),
              lines.end())
        << "adb's dead connection must not answer for what comes up there next";
    EXPECT_EQ(Told(kFailing).size(), 3u) << "the box that answers stays held";

    bench_.SetPowered(kGood, true);  // a box comes up at the address
    Round();
    good = Told(kGood);
    ASSERT_EQ(good.size(), 7u);
    EXPECT_EQ(good[4], "arrived");
    EXPECT_NE(good[5], good[1]) << "a new box, a new serial";
}

// A burn whose record the ledger refused waits in the spool, its serial's row saying only
// "sent": the next round brings it in, whether or not a box burns meanwhile.
TEST_F(StationRounds, EachRoundBringsInWhatTheSpoolKeeps) {
    const std::string spool = (folder_.Path() / "ledger.db.spool").string();
    ledger::LedgerRecord record;
    record.Time = "2026-12-18T01:00:00Z";
    record.Address = kGood;
    record.Serial = "00112233445566778899AABB00000005";
    record.Outcome = ledger::kOutcomeSucceeded;
    std::string error;
    ASSERT_TRUE(ledger::SpoolRecords(spool, {{record, ledger::PoolChange::MarkBurnt}}, error));
    Station quiet({}, StationDependencies{bench_, bench_, *ledger_, {}, spool}, {});
    quiet.Round(stop_);
    quiet.WaitForBurns();
    ASSERT_EQ(ledger_->RecordsSince("").size(), 1u);
    EXPECT_EQ(ledger_->Counts().Burnt, 1);
    EXPECT_TRUE(ledger::ReadSpool(spool).empty());
}

}  // namespace
}  // namespace quenlor::station
