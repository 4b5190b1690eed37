// The bench-wide burn with a scripted runner and a ledger file of the test's own: serials in
// box order from the pool, a failed box's serial back in the pool, unrecognised boxes skipped,
// the pool running out, a stop request, and the bound on boxes at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_burn.h"
#include "fake_link.h"
#include "ledger/ledger.h"
#include "temp_folder.h"

namespace quenlor::batch {
namespace {

using test::FakeRunner;

// Every port is open; safe from the boxes' threads.
class OpenProber final : public Prober {
  public:
    bool ProbeTcpPort(const std::string&, int, int) override { return true; }
    bool PingHost(const std::string&, int) override { return true; }
};

DeviceRecord Box(const std::string& address, const std::string& equipment) {
    return DeviceRecord{true, address, "5555", equipment, "", ""};
}

std::string Serial(int n) {
    std::string text = std::to_string(n);
    return std::string(32 - text.size(), 'A') + text;
}

BatchOptions OneAtATime() {
    BatchOptions options;
    options.Jobs = 1;
    return options;
}

class BatchBurn : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        ledger_ = ledger::OpenLedger((folder_.Path() / "ledger.db").string());
    }
    void Pool(int count) {
        std::vector<std::string> serials;
        for (int n = 1; n <= count; ++n) {
            serials.push_back(Serial(n));
        }
        ledger_->ImportSerials(serials);
    }
    BatchReport Run(const std::vector<DeviceRecord>& boxes, BatchOptions options = {},
                    const std::atomic<bool>* stop = nullptr, const BatchEvents& events = {}) {
        options.Verify = false;  // the read-back has tests of its own
        options.Bench = "bench-1";
        return RunBatch(boxes, options, {runner_, prober_, *ledger_, {}, stop}, events);
    }

    test::TempFolder folder_;
    std::unique_ptr<ledger::Ledger> ledger_;
    FakeRunner runner_;
    OpenProber prober_;
};

TEST_F(BatchBurn, RecognisedBoxesTakeSerialsInOrderAndAFailedBoxGivesItsSerialBack) {
    Pool(5);
    // The last box refuses the connection.
    runner_.Answer("adb connect 127.0.142.4", "failed to connect to 127.0.142.4:5555\n");
    const BatchReport report = Run({Box("127.0.142.1", "EC6108V9"), Box("127.0.142.2", "nobody"),
                                    Box("127.0.142.3", "HG680V"), Box("127.0.142.4", "UNT400B")},
                                   OneAtATime());
    ASSERT_EQ(report.Boxes.size(), 4u);
    const struct {
        BoxState State;
        std::string Serial;
        int Model;
    } expected[] = {
        {BoxState::Succeeded, Serial(1), 12},
        {BoxState::Unrecognised, "", -1},
        {BoxState::Succeeded, Serial(2), 13},
        {BoxState::Failed, Serial(3), 8},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(report.Boxes[i].State, expected[i].State);
        EXPECT_EQ(report.Boxes[i].Serial, expected[i].Serial);
        EXPECT_EQ(report.Boxes[i].ModelIndex, expected[i].Model);
        EXPECT_EQ(report.Boxes[i].Recorded, expected[i].State != BoxState::Unrecognised);
    }
    EXPECT_NE(report.Boxes[3].Detail.find("连接失败"), std::string::npos);
    EXPECT_FALSE(report.PoolRanOut);
    const std::vector<ledger::LedgerRecord> records = ledger_->RecordsSince("");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Bench, "bench-1");
    EXPECT_EQ(records[0].Serial, Serial(1));
    EXPECT_EQ(report.Boxes[0].Mac, records[0].Mac);
    EXPECT_FALSE(records[0].Mac.empty());
    // Serial 3 is free again, and is the next one taken.
    const ledger::PoolCounts counts = ledger_->Counts();
    EXPECT_EQ(counts.Burnt, 2);
    EXPECT_EQ(counts.Free, 3);
    EXPECT_EQ(counts.Reserved, 0);
    EXPECT_EQ(ledger_->ReserveNext(), Serial(3));
}

TEST_F(BatchBurn, WhenThePoolRunsOutTheRestAreNotStarted) {
    Pool(2);
    const BatchReport report =
        Run({Box("127.0.142.11", "EC6108V9"), Box("127.0.142.12", "EC6108V9"),
             Box("127.0.142.13", "EC6108V9")});
    EXPECT_TRUE(report.PoolRanOut);
    EXPECT_EQ(report.Boxes[0].State, BoxState::Succeeded);
    EXPECT_EQ(report.Boxes[1].State, BoxState::Succeeded);
    EXPECT_EQ(report.Boxes[2].State, BoxState::NotStarted);
    EXPECT_EQ(report.Boxes[2].Serial, "");
    EXPECT_NE(report.Boxes[0].Serial, report.Boxes[1].Serial);
}

TEST_F(BatchBurn, AStopRequestStartsNoFurtherBoxAndLetsTheRunningOneFinish) {
    Pool(5);
    std::atomic<bool> stop{false};
    BatchEvents events;
    events.OnStarted = [&](std::size_t, const BoxResult&) { stop.store(true); };
    const BatchReport report =
        Run({Box("127.0.142.21", "EC6108V9"), Box("127.0.142.22", "EC6108V9")}, OneAtATime(), &stop,
            events);
    EXPECT_TRUE(report.Stopped);
    EXPECT_EQ(report.Boxes[0].State, BoxState::Succeeded);
    EXPECT_EQ(report.Boxes[1].State, BoxState::NotStarted);
    EXPECT_EQ(ledger_->Counts().Free, 4);
}

// The serials of the next boxes are taken while the running ones burn; a stop request that
// then comes before those boxes start must put them back rather than leave them reserved.
// Holds each connect until the pool shows `reserved` serials taken, then asks to stop.
class StopOnceTakenAheadRunner final : public CommandRunner {
  public:
    StopOnceTakenAheadRunner(ledger::Ledger& ledger, std::atomic<bool>& stop, int reserved)
        : ledger_(ledger), stop_(stop), reserved_(reserved) {}
    using CommandRunner::Run;
    CommandResult Run(const std::string& line, const RunOptions&) override {
        if (line.rfind("adb connect ", 0) == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (Reserved() < reserved_ && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            stop_.store(true);
            return {"connected to " + line.substr(12) + "\n", true};
        }
        return {line == "adb get-state" ? "device\n" : test::BlankPartitionRead(line), true};
    }

  private:
    long long Reserved() {
        std::lock_guard<std::mutex> lock(mutex_);  // the boxes' threads share the connection
        return ledger_.Counts().Reserved;
    }

    std::mutex mutex_;
    ledger::Ledger& ledger_;
    std::atomic<bool>& stop_;
    int reserved_;
};

TEST_F(BatchBurn, AStopBeforeTheNextBoxesStartPutsTheirSerialsBack) {
    const struct {
        int Jobs;
        int Boxes;
        int Reserved;  // when the stop comes: the running boxes' serials and the next ones'
    } cases[] = {{1, 2, 2}, {2, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Jobs);
        test::TempFolder folder;
        ASSERT_FALSE(folder.Path().empty());
        const std::string location = (folder.Path() / "ledger.db").string();
        const auto ledger = ledger::OpenLedger(location);
        ledger->ImportSerials({Serial(1), Serial(2), Serial(3), Serial(4), Serial(5), Serial(6)});
        std::atomic<bool> stop{false};
        // Its own connection: the runner reads the counts while the batch writes.
        const auto reader = ledger::OpenLedger(location);
        StopOnceTakenAheadRunner runner(*reader, stop, c.Reserved);
        std::vector<DeviceRecord> boxes;
        for (int n = 0; n < c.Boxes; ++n) {
            boxes.push_back(Box("127.0.142." + std::to_string(25 + n), "EC6108V9"));
        }
        BatchOptions options;
        options.Jobs = c.Jobs;
        options.Verify = false;
        const BatchReport report = RunBatch(boxes, options, {runner, prober_, *ledger, {}, &stop});
        EXPECT_TRUE(report.Stopped);
        for (int n = 0; n < c.Boxes; ++n) {
            const BoxResult& box = report.Boxes[static_cast<std::size_t>(n)];
            EXPECT_EQ(box.State, n < c.Jobs ? BoxState::Succeeded : BoxState::NotStarted) << n;
            EXPECT_EQ(box.Serial, n < c.Jobs ? Serial(n + 1) : "") << n;
        }
        const ledger::PoolCounts counts = ledger->Counts();
        EXPECT_EQ(counts.Reserved, 0);
        EXPECT_EQ(counts.Burnt, c.Jobs);
        EXPECT_EQ(ledger->ReserveNext(), Serial(c.Jobs + 1));
    }
}

// Holds every connect until `jobs` of them wait at once (or a few seconds pass) and notes the
// most seen at once.
class GatheringRunner final : public CommandRunner {
  public:
    explicit GatheringRunner(int gather) : gather_(gather) {}
    using CommandRunner::Run;
    CommandResult Run(const std::string& line, const RunOptions&) override {
        if (line.rfind("adb connect ", 0) == 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++inside_;
            most_ = std::max(most_, inside_);
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(5), [&] { return most_ >= gather_; });
            --inside_;
            return {"connected to " + line.substr(12) + "\n", true};
        }
        return {line == "adb get-state" ? "device\n" : test::BlankPartitionRead(line), true};
    }
    int Most() {
        std::lock_guard<std::mutex> lock(mutex_);
        return most_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int gather_;
    int inside_ = 0;
    int most_ = 0;
};

TEST_F(BatchBurn, BoxesRunAtOnceUpToTheBound) {
    Pool(6);
    GatheringRunner runner(3);
    std::vector<DeviceRecord> boxes;
    for (int host = 31; host <= 36; ++host) {
        boxes.push_back(Box("127.0.142." + std::to_string(host), "EC6108V9"));
    }
    BatchOptions options;
    options.Jobs = 3;
    options.Verify = false;
    const BatchReport report = RunBatch(boxes, options, {runner, prober_, *ledger_, {}, nullptr});
    EXPECT_EQ(runner.Most(), 3);
    // Boxes finishing together share a transaction: each still says it was recorded.
    for (const BoxResult& box : report.Boxes) {
        EXPECT_EQ(box.State, BoxState::Succeeded);
        EXPECT_TRUE(box.Recorded);
    }
    EXPECT_EQ(ledger_->RecordsSince("").size(), 6u);
    EXPECT_EQ(ledger_->Counts().Burnt, 6);
}

}  // namespace
}  // namespace quenlor::batch
