// The ledger's backends against their real stores: an SQLite file in a folder of the test's
// own, a PostgreSQL server the test starts, and the journal file the Windows build keeps.
// Each case runs on all three.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "ledger/burn_record.h"
#include "ledger/ledger.h"
#include "open_test_ledger.h"
#include "run_process.h"
#include "sample_record.h"
#include "test_postgres.h"

extern char** environ;

namespace quenlor::ledger {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

constexpr const char* kA = "00112233445566778899AABBCCDDEEFF";
constexpr const char* kB = "0123456789ABCDEF0123446789ABCDEF";
constexpr const char* kC = "FEDCBA9876543210FEDCBA9876543210";

// Serial n of a long list; never all zero, whose MAC no box may carry.
std::string Serial(int n) {
    char text[33];
    std::snprintf(text, sizeof text, "%032X", n + 1);
    return text;
}

LedgerRecord Record(const std::string& serial, const char* outcome, const std::string& time) {
    return SampleRecord(serial, outcome, time);
}

class LedgerStore : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "postgres") {
            location_ = Server().NewDatabase();
        } else {
            folder_ = std::filesystem::temp_directory_path() /
                      ("quenlor-ledger-" + std::to_string(getpid()));
            std::filesystem::remove_all(folder_);
            std::filesystem::create_directories(folder_);
            location_ = GetParam() == "journal"
                            ? kJournalPrefix + (folder_ / "quenlor-ledger.csv").string()
                            : (folder_ / "ledger.db").string();
        }
    }
    void TearDown() override {
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
        }
    }

    std::unique_ptr<Ledger> Open(Clock clock = {}) { return OpenTestLedger(location_, clock); }

    std::string Child() const { return std::string(QUENLOR_BIN_DIR) + "/ledger_child"; }
    std::string Scratch(const std::string& name) const {
        return (std::filesystem::temp_directory_path() /
                ("quenlor-ledger-" + std::to_string(getpid()) + "-" + name))
            .string();
    }

    std::string location_;
    std::filesystem::path folder_;
};

// The pool's counts as {free, reserved, burnt}.
std::tuple<long long, long long, long long> Counted(Ledger& ledger) {
    const PoolCounts counts = ledger.Counts();
    return {counts.Free, counts.Reserved, counts.Burnt};
}

TEST_P(LedgerStore, PoolHandsOutSerialsInImportOrderOnceEach) {
    auto ledger = Open();
    const PoolImport first = ledger->ImportSerials({kA, kB});
    EXPECT_EQ(first.Added, 2);
    // Already in the pool (also in another letter case, as PoolKey gives it), or twice in one list.
    const PoolImport second = ledger->ImportSerials({PoolKey(kB), kC, kC});
    EXPECT_EQ(second.Added, 1);
    EXPECT_EQ(second.Already, 2);

    EXPECT_EQ(ledger->ReserveNext(), kA);
    EXPECT_EQ(ledger->ReserveNext(), kB);
    ledger->AddRecord(Record(kA, kOutcomeSucceeded, "2026-12-01T09:00:00Z"), PoolChange::MarkBurnt);
    // Its burn failed: free again, and first in line.
    ledger->AddRecord(Record(kB, kOutcomeFailed, "2026-12-01T09:01:00Z"), PoolChange::Release);
    ledger->Release(kA);  // burnt stays burnt
    EXPECT_EQ(Counted(*ledger), std::make_tuple(2, 0, 1));

    // A serial typed by hand and burnt leaves the pool too, in any letter case.
    ledger->MarkBurnt("fedcba9876543210fedcba9876543210");
    EXPECT_EQ(ledger->ReserveNext(), kB);
    EXPECT_EQ(ledger->ReserveNext(), std::nullopt);
    EXPECT_EQ(Counted(*ledger), std::make_tuple(0, 1, 2));
}

TEST_P(LedgerStore, RecordsWrittenTogetherKeepTheirOrderAndPoolChanges) {
    auto ledger = Open();
    ledger->ImportSerials({kA, kB, kC});
    ASSERT_EQ(ledger->ReserveNext(), kA);
    ASSERT_EQ(ledger->ReserveNext(), kB);
    ledger->AddRecords(
        {{Record(kA, kOutcomeSucceeded, "2026-12-01T09:00:00Z"), PoolChange::MarkBurnt},
         {Record(kB, kOutcomeFailed, "2026-12-01T09:00:01Z"), PoolChange::Release}});
    const std::vector<LedgerRecord> records = ledger->RecordsSince("");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Serial, kA);
    EXPECT_EQ(records[1].Serial, kB);
    EXPECT_EQ(Counted(*ledger), std::make_tuple(2, 0, 1));
}

TEST_P(LedgerStore, SeveralSerialsAreTakenAtOnceInImportOrderPassingOverBurntOnes) {
    auto ledger = Open();
    ledger->ImportSerials({kC, kA, kB});
    // kA was typed by hand and burnt on another bench.
    ledger->AddRecord(Record(kA, kOutcomeSucceeded, "2026-12-01T09:00:00Z"));
    EXPECT_EQ(ReserveUnburnt(*ledger, 3), (std::vector<std::string>{kC, kB}));
    EXPECT_EQ(Counted(*ledger), std::make_tuple(0, 2, 1));
    EXPECT_TRUE(ledger->ReserveSeveral(2).empty());
}

TEST_P(LedgerStore, ReservationComesBackAfterTenMinutes) {
    TimePoint now = std::chrono::system_clock::now();
    auto ledger = Open([&now] { return now; });
    ledger->ImportSerials({kA, kB});
    ASSERT_EQ(ledger->ReserveNext(), kA);  // its process then dies

    now += 9min + 59s;
    EXPECT_EQ(ledger->ExpireReservations(), 0);
    EXPECT_EQ(ledger->ReserveNext(), kB);
    EXPECT_EQ(ledger->ReserveNext(), std::nullopt);

    now += 1s;  // kA's ten minutes are up, kB's are not
    EXPECT_EQ(ledger->ReserveNext(), kA);
    EXPECT_EQ(ledger->Counts().Reserved, 2);
}

TEST_P(LedgerStore, RecordsAreFoundByTimeAndSerialAndSurviveReopening) {
    {
        auto ledger = Open();
        ledger->AddRecord(Record(kA, kOutcomeFailed, "2026-12-01T08:00:00Z"));
        ledger->AddRecord(Record(kA, kOutcomeSucceeded, "2026-12-01T09:00:00Z"));
        LedgerRecord later =
            Record("0123456789abcdef0123446789abcdef", kOutcomeSucceeded, "2026-12-02T10:00:00Z");
        later.Reuse = true;
        ledger->AddRecord(later);
        LedgerRecord failed = Record(kC, kOutcomeFailed, "2026-12-03T11:00:00Z");
        failed.BoxId = "15010038474e4433";
        ledger->AddRecord(failed);
        ledger->AddRecord(Record("not a serial", kOutcomeInvalidSerial, "2026-12-03T12:00:00Z"));
    }
    auto ledger = Open();
    const auto all = ledger->RecordsSince("");
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], Record(kA, kOutcomeFailed, "2026-12-01T08:00:00Z"));  // every field back
    EXPECT_EQ(all[3].BoxId, "15010038474e4433");
    EXPECT_TRUE(all[2].Reuse);
    EXPECT_EQ(ledger->RecordsSince("2026-12-02").size(), 3u);
    EXPECT_EQ(ledger->RecordsSince("2026-12-03T11:00:01Z").size(), 1u);

    // The reuse check compares without letter case and names the latest success.
    const auto found = ledger->FindSucceeded("00112233445566778899aabbccddeeff");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Time, "2026-12-01T09:00:00Z");
    EXPECT_EQ(ledger->FindSucceeded(kB)->Serial, "0123456789abcdef0123446789abcdef");
    EXPECT_FALSE(ledger->FindSucceeded(kC));
    // By the box's identity: the latest success into it; a failure is none.
    EXPECT_FALSE(ledger->FindSucceededForBox("15010038474e4433"));
    LedgerRecord intoBox = Record(Serial(3), kOutcomeSucceeded, "2026-12-04T08:00:00Z");
    intoBox.BoxId = "15010038474e4433";
    ledger->AddRecord(intoBox);
    EXPECT_EQ(ledger->FindSucceededForBox("15010038474e4433"), intoBox);
    EXPECT_FALSE(ledger->FindSucceededForBox(""));

    EXPECT_EQ(ledger->Marks({kA, kB, kC, Serial(7), "not a serial"}),
              (std::vector<SerialMark>{SerialMark::Burnt, SerialMark::Burnt, SerialMark::Failed,
                                       SerialMark::Unused, SerialMark::Unused}));
}

// Two processes asking at the same moment, many times over.
TEST_P(LedgerStore, TwoProcessesNeverTakeTheSameSerial) {
    constexpr int kEach = 150;
    std::vector<std::string> serials;
    for (int i = 0; i < 2 * kEach + 10; ++i) {
        serials.push_back(Serial(i));
    }
    Open()->ImportSerials(serials);
    const std::string go = Scratch("go");
    std::filesystem::remove(go);
    auto take = [&] {
        return test::RunProcess({Child(), location_, "take", std::to_string(kEach), go});
    };
    auto first = std::async(std::launch::async, take);
    auto second = std::async(std::launch::async, take);
    std::this_thread::sleep_for(300ms);  // both are open and waiting
    std::ofstream(go).close();
    std::multiset<std::string> taken;
    for (auto* child : {&first, &second}) {
        const test::ProcessResult result = child->get();
        ASSERT_EQ(result.ExitCode, 0) << result.Output;
        std::istringstream lines(result.Output);
        for (std::string line; std::getline(lines, line);) {
            taken.insert(line);
        }
    }
    std::filesystem::remove(go);
    EXPECT_EQ(taken.size(), 2u * kEach);
    EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()).size(), taken.size())
        << "a serial was handed out twice";
    EXPECT_EQ(taken.count("none"), 0u);
    EXPECT_EQ(Open()->Counts().Reserved, 2 * kEach);
}

pid_t Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ), 0);
    return pid;
}

void Kill(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

TEST_P(LedgerStore, ProcessKilledMidBurnLeavesLedgerReadableAndItsSerialReturns) {
    std::vector<std::string> serials;
    for (int i = 0; i < 2000; ++i) {
        serials.push_back(Serial(i));
    }
    Open()->ImportSerials(serials);

    // Killed while it takes, records and marks as fast as it can: whatever it was doing,
    // the ledger opens, reads and counts every serial once.
    const pid_t churn = Spawn({Child(), location_, "churn"});
    std::this_thread::sleep_for(400ms);
    Kill(churn);
    {
        auto ledger = Open();
        const PoolCounts counts = ledger->Counts();
        EXPECT_EQ(counts.Free + counts.Reserved + counts.Burnt, 2000);
        EXPECT_LE(counts.Reserved, 1);
        // The record and its serial's mark are one transaction: never one without the other.
        EXPECT_EQ(static_cast<long long>(ledger->RecordsSince("").size()), counts.Burnt);
    }

    // Killed with a serial taken and the burn under way.
    const std::string held = Scratch("held");
    std::filesystem::remove(held);
    const pid_t holder = Spawn({Child(), location_, "hold", held});
    for (int i = 0; i < 500 && !std::filesystem::exists(held); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    std::string serial;
    std::ifstream(held) >> serial;
    Kill(holder);
    std::filesystem::remove(held);
    ASSERT_EQ(serial.size(), 32u);

    TimePoint now = std::chrono::system_clock::now();
    auto ledger = Open([&now] { return now; });
    const long long reserved = ledger->Counts().Reserved;
    EXPECT_GE(reserved, 1);
    EXPECT_NE(ledger->ReserveNext(), serial);
    now += kReservationLifetime + 1s;
    EXPECT_EQ(ledger->ExpireReservations(), reserved + 1);
    std::set<std::string> back;
    for (long long i = 0; i <= reserved; ++i) {
        back.insert(ledger->ReserveNext().value_or("none"));
    }
    EXPECT_EQ(back.count(serial), 1u) << "the dead process's serial is back in line";
}

// A serial that went to a box never comes back by itself: not when its burn fails, not when
// its reservation ages, not when its process dies. It is held for that box, whose retry gets it
// again, until the operator releases or retires it.
TEST_P(LedgerStore, SentSerialIsHeldForItsBoxNeverFreedByItself) {
    TimePoint now = std::chrono::system_clock::now();
    auto ledger = Open([&now] { return now; });
    ledger->SetParty("台架 A", "张三");
    ledger->ImportSerials({kA, kB, kC});
    const BoxRef box{"127.0.0.5", 5555, "EC6108V9", "15010038474e4433"};
    const BoxRef died{"127.0.0.6", 5555, "EC6108V9", "9b000000a1b2c3d4"};
    ASSERT_EQ(ledger->ReserveNext(), kA);
    ASSERT_EQ(ledger->ReserveNext(), kB);
    ASSERT_TRUE(ledger->MarkSent(kA, box));
    ASSERT_TRUE(ledger->MarkSent(kB, died));
    // The read-back found nothing of it on the box: held all the same.
    ledger->AddRecord(Record(kA, kOutcomeFailed, "2026-12-01T09:00:00Z"), PoolChange::Hold);
    // kB's process dies mid-burn: no record at all.

    now += kReservationLifetime + 1min;
    EXPECT_EQ(ledger->ExpireReservations(), 0);
    EXPECT_EQ(ledger->ReserveSeveral(3), std::vector<std::string>{kC});
    EXPECT_EQ(ledger->Counts().Held, 2);
    const std::vector<PoolEntry> held = ledger->Held();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].Serial, kA);
    EXPECT_EQ(held[0].Box, box);
    EXPECT_EQ(held[0].Bench, "台架 A");

    // Another box gets nothing held, nor one at the same address with another identity, nor
    // one without identity; the box itself gets its serial back, once.
    EXPECT_EQ(ledger->ReserveHeld({"127.0.0.7", 5555, "EC6108V9", "77"}), std::nullopt);
    EXPECT_EQ(ledger->ReserveHeld({"127.0.0.5", 5555, "EC6108V9", "77"}), std::nullopt);
    EXPECT_EQ(ledger->ReserveHeld({"127.0.0.5", 5555, "EC6108V9", ""}), std::nullopt);
    EXPECT_EQ(ledger->ReserveHeld({"127.0.0.9", 5555, "EC6108V9", box.BoxId}), kA)
        << "a box is known by its identity, wherever it stands";
    EXPECT_EQ(ledger->ReserveHeld(box), std::nullopt);
    // A retry that sent nothing leaves it held, not free, and the next retry finds it.
    ledger->AddRecord(Record(kA, kOutcomeFailed, "2026-12-01T09:30:00Z"), PoolChange::Release);
    EXPECT_EQ(ledger->PoolStates({kA}), (std::vector<std::optional<PoolState>>{PoolState::Held}));
    EXPECT_EQ(ledger->ReserveHeld(box), kA);
    EXPECT_FALSE(ledger->MarkSent(kA, died)) << "held for another box";
    EXPECT_TRUE(ledger->MarkSent(kA, box));
    // The dead burn's box finds its serial again, said to be interrupted.
    EXPECT_EQ(ledger->ReserveHeld(died), kB);
    EXPECT_EQ(ledger->PoolEntries({kB})[0]->Reason, "烧写中断");

    EXPECT_FALSE(ledger->ReleaseHeld(kC, "not held"));
    EXPECT_TRUE(ledger->ReleaseHeld(kA, "box checked: empty"));
    EXPECT_TRUE(ledger->Retire(kB, "box lost"));
    EXPECT_EQ(
        ledger->PoolStates({kA, kB, Serial(9)}),
        (std::vector<std::optional<PoolState>>{PoolState::Free, PoolState::Retired, std::nullopt}));
}

TEST_P(LedgerStore, AReservationThatAgedOrWentToAnotherBenchIsNotSent) {
    TimePoint now = std::chrono::system_clock::now();
    auto mine = Open([&now] { return now; });
    auto theirs = Open([&now] { return now; });
    theirs->SetParty("B", "李四");
    mine->ImportSerials({kA, kB});
    const BoxRef box{"127.0.0.5", 5555, "EC6108V9"};
    ASSERT_EQ(mine->ReserveNext(), kA);
    now += kReservationLifetime + 1s;
    EXPECT_FALSE(mine->MarkSent(kA, box)) << "aged: another bench may take it any moment";
    ASSERT_EQ(theirs->ReserveNext(), kA);
    EXPECT_FALSE(mine->MarkSent(kA, box));
    EXPECT_TRUE(theirs->MarkSent(kA, {"127.0.0.9", 5555, "EC6108V9"}));
    // A serial not in the pool is the operator's own: nothing to mark.
    EXPECT_TRUE(mine->MarkSent(kC, box));
}

TEST_P(LedgerStore, ATypedSerialGoesThroughThePool) {
    auto mine = Open();
    auto theirs = Open();
    theirs->SetParty("B", "李四");
    mine->ImportSerials({kA, kB, kC});
    const BoxRef box{"127.0.0.5", 5555, "EC6108V9", "15010038474e4433"};
    ASSERT_EQ(theirs->ReserveNext(), kA);
    const SerialClaim inUse = mine->ClaimSerial(kA, box);
    EXPECT_EQ(inUse.Outcome, SerialClaim::Result::InUse);
    EXPECT_EQ(inUse.Holder.Bench, "B");
    EXPECT_EQ(mine->ClaimSerial(kB, box).Outcome, SerialClaim::Result::Claimed);
    EXPECT_EQ(theirs->ReserveNext(), kC) << "a claimed serial is taken";
    EXPECT_EQ(mine->ClaimSerial(Serial(5), box).Outcome, SerialClaim::Result::NotInPool);
    ASSERT_TRUE(mine->MarkSent(kB, box));
    mine->AddRecord(Record(kB, kOutcomeFailed, "2026-12-01T09:00:00Z"), PoolChange::Hold);
    EXPECT_EQ(theirs->ClaimSerial(kB, {"127.0.0.6", 5555, "", "77"}).Outcome,
              SerialClaim::Result::InUse);
    EXPECT_EQ(theirs->ClaimSerial(kB, {box.Address, box.Port, box.Model, ""}).Outcome,
              SerialClaim::Result::InUse)
        << "an address is not a box";
    EXPECT_EQ(theirs->ClaimSerial(kB, box).Outcome, SerialClaim::Result::Claimed)
        << "held for this very box: the retry takes it";
    // Burnt is burnt: not sent again, whoever asks.
    theirs->AddRecord(Record(kB, kOutcomeSucceeded, "2026-12-01T09:10:00Z"), PoolChange::MarkBurnt);
    EXPECT_EQ(mine->ClaimSerial(kB, box).Outcome, SerialClaim::Result::Burnt);
    EXPECT_FALSE(mine->MarkSent(kB, box));
}

TEST_P(LedgerStore, ASerialWhoseMacIsTakenOrNoBoxMayCarryIsRefusedAtImport) {
    auto ledger = Open();
    const std::string sameMac = "FFFFFFFFFFFFFFFFFFFF" + std::string(kA).substr(20);
    const std::string prefix = "00112233445566778899";
    const PoolImport counts =
        ledger->ImportSerials({kA, sameMac, kB, prefix + "FFFFFFFFFFFF", prefix + "000000000000",
                               prefix + "0100AABBCCDD", prefix + "0100aabbccdd"});
    EXPECT_EQ(counts.Added, 2);
    EXPECT_EQ(counts.MacClash, 1);
    EXPECT_EQ(counts.BadMac, 4);
    EXPECT_EQ(ledger->Counts().Free, 2);
    EXPECT_EQ(ledger->ImportSerials({"EEEEEEEEEEEEEEEEEEEE" + std::string(kB).substr(20)}).MacClash,
              1);
}

// One box, one burn: a lease is one ledger object's (another process's, another bench's) until
// it is given back or lapses on the store's clock.
TEST_P(LedgerStore, ABoxLeaseIsOneHoldersUntilGivenBackOrLapsed) {
    TimePoint now = std::chrono::system_clock::now();
    auto mine = Open([&now] { return now; });
    auto theirs = Open([&now] { return now; });
    const std::string box = "15010038474e4433";
    EXPECT_TRUE(mine->TakeLease(box));
    EXPECT_FALSE(theirs->TakeLease(box));
    EXPECT_TRUE(theirs->TakeLease("127.0.0.5 台架, \"B\""));  // another box
    now += kLeaseLifetime - 1s;
    EXPECT_TRUE(mine->TakeLease(box)) << "taken again: kept";
    now += kLeaseLifetime - 1s;
    EXPECT_FALSE(theirs->TakeLease(box));
    theirs->DropLease(box);  // not theirs to give back
    EXPECT_FALSE(theirs->TakeLease(box));
    now += 1s;
    EXPECT_TRUE(theirs->TakeLease(box)) << "lapsed";
    EXPECT_FALSE(mine->TakeLease(box));
    theirs->DropLease(box);
    EXPECT_TRUE(mine->TakeLease(box));
    mine->DropLease(box);
    EXPECT_TRUE(Open([&now] { return now; })->TakeLease(box)) << "given back: anyone's";
}

INSTANTIATE_TEST_SUITE_P(Backends, LedgerStore, ::testing::Values("sqlite", "postgres", "journal"),
                         [](const auto& backend) { return backend.param; });

TEST(LedgerPostgres, RecordsAndPoolSurviveAServerRestart) {
    const std::string location = Server().NewDatabase();
    {
        auto ledger = OpenLedger(location);
        ledger->ImportSerials({kA, kB});
        ledger->MarkBurnt(*ledger->ReserveNext());
        ledger->AddRecord(Record(kA, kOutcomeSucceeded, "2026-12-01T09:00:00Z"));
    }
    Server().Stop();
    EXPECT_THROW(OpenLedger(location), LedgerError);
    Server().Start();
    auto ledger = OpenLedger(location);
    EXPECT_EQ(ledger->RecordsSince(""),
              std::vector<LedgerRecord>{Record(kA, kOutcomeSucceeded, "2026-12-01T09:00:00Z")});
    EXPECT_EQ(ledger->Counts().Burnt, 1);
    EXPECT_EQ(ledger->ReserveNext(), kB);
}

TEST(LedgerOpen, ErrorsNameTheLocationOnOneLineWithoutPassword) {
    const std::string missingFolder = "/nonexistent-quenlor/ledger.db";
    try {
        OpenLedger(missingFolder);
        FAIL() << "opened a ledger in a missing folder";
    } catch (const LedgerError& e) {
        EXPECT_NE(std::string(e.what()).find(missingFolder), std::string::npos) << e.what();
    }
    // Nothing listens on this socket folder.
    try {
        OpenLedger("postgresql://bench:secret@/quenlor?host=/nonexistent-quenlor&port=5999");
        FAIL() << "connected to nothing";
    } catch (const LedgerError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.find("secret"), std::string::npos) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        EXPECT_NE(what.find("postgresql://bench:***@"), std::string::npos) << what;
    }
}

}  // namespace
}  // namespace quenlor::ledger
