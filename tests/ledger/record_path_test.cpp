// What the burn's hook says just before the first line that carries a serial, given what the
// box holds: a burnt box is not burnt again unasked, and a serial held for an address goes only
// into a box that holds it or nothing of the pool.
#include "ledger/record_path.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ledger/journal/journal_ledger.h"
#include "sample_record.h"

namespace quenlor::ledger {
namespace {

const std::string kHeld = "0011223344556677889900000000AAA1";
const std::string kBurnt = "0011223344556677889900000000AAA2";
const std::string kFree = "0011223344556677889900000000AAA3";
const std::string kOutside = "FFEEDDCCBBAA99887766554433221100";  // never in the pool

class HookBeforeCarrying : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove(file_);
        ledger_ = OpenJournalLedger(file_.string(), {});
        ledger_->SetParty("台架一", "op");
        ASSERT_EQ(ledger_->ImportSerials({kHeld, kBurnt, kFree}).Added, 3);
        // kHeld went to the box at box_ and its burn failed late; kBurnt succeeded elsewhere.
        ASSERT_EQ(ledger_->ReserveSeveral(2).size(), 2u);
        ASSERT_TRUE(ledger_->MarkSent(kHeld, box_));
        HoldForTheBox();
        ledger_->AddRecord(SampleRecord(kBurnt, kOutcomeSucceeded, "2026-12-15T09:05:00Z"),
                           PoolChange::MarkBurnt);
    }
    void HoldForTheBox() {
        LedgerRecord failed = SampleRecord(kHeld, kOutcomeFailed, "2026-12-15T09:00:00Z");
        failed.Address = box_.Address;
        failed.Port = box_.Port;
        failed.BoxId = box_.BoxId;
        ledger_->AddRecord(failed, PoolChange::Hold);
    }
    void TearDown() override {
        ledger_.reset();
        std::filesystem::remove(file_);
    }

    // A file of each case's own: the suite runs its cases as processes side by side.
    std::filesystem::path file_ = std::filesystem::temp_directory_path() /
                                  (std::string("quenlor-hook-") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                   "-" + std::to_string(std::time(nullptr)) + ".csv");
    BoxRef box_{"127.0.0.7", 5555, "EC6108V9", "15010038474e443352a1b2c3d4e5f601"};
    std::unique_ptr<Ledger> ledger_;
};

TEST_F(HookBeforeCarrying, AHeldSerialGoesOnlyIntoABoxHoldingItOrNothingOfThePool) {
    struct Case {
        PresentIdentity Present;
        bool Overwrite;
        bool Goes;
    };
    const std::string same = box_.BoxId;
    const std::string other = "15010038474e443352a1b2c3d4e5f699";
    const Case cases[] = {
        {{true, kHeld, "", same}, false, true},     // the box that half has it: the retry
        {{true, "", "", same}, false, true},        // wiped, or never written
        {{true, kOutside, "", same}, false, true},  // a factory value, nothing of the pool
        {{false, "", "", same}, false, true},       // a family without a read form
        {{true, kFree, "", same}, false, false},    // holds another serial of the pool
        {{true, kFree, "", same}, true, false},     // ... which overwriting does not change
        {{true, kBurnt, "", same}, false, false},   // a burnt box: already burnt
        // Another box at the address (a blank one put where the failed one stood), whatever
        // it holds, or one that names no identity: never given the first box's serial.
        {{true, "", "", other}, false, false},
        {{false, "", "", other}, true, false},
        {{true, kHeld, "", ""}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Present.Serial + " " + c.Present.BoxId + (c.Overwrite ? " overwrite" : ""));
        ASSERT_EQ(TakeForBox(*ledger_, box_), kHeld);
        const auto alreadyBurnt = std::make_shared<std::optional<LedgerRecord>>();
        const std::string refusal =
            GuardedSentHook(*ledger_, kHeld, box_, c.Overwrite, alreadyBurnt)(c.Present);
        EXPECT_EQ(refusal.empty(), c.Goes) << refusal;
        if (c.Present.Serial == kFree) {
            EXPECT_EQ(refusal, OtherPoolSerialText(kFree, kHeld));
        }
        if (c.Present.BoxId != same) {
            EXPECT_EQ(refusal, kMsgNotThisBox);
        }
        // Refused or not, the held serial is still the box's and no one else's.
        ledger_->Release(kHeld);
        EXPECT_EQ(ledger_->PoolStates({kHeld})[0], c.Goes ? PoolState::Sent : PoolState::Held);
        if (c.Goes) {
            HoldForTheBox();  // the retry failed late again
        }
    }
    EXPECT_EQ(ledger_->PoolStates({kFree})[0], PoolState::Free);
}

TEST_F(HookBeforeCarrying, AFreshSerialIntoABurntBoxNeedsTheOverwrite) {
    const std::optional<std::string> fresh = ledger_->ReserveNext();
    ASSERT_EQ(fresh, kFree);
    const PresentIdentity burnt{true, kBurnt, ""};
    const auto alreadyBurnt = std::make_shared<std::optional<LedgerRecord>>();
    EXPECT_FALSE(GuardedSentHook(*ledger_, kFree, box_, false, alreadyBurnt)(burnt).empty());
    ASSERT_TRUE(alreadyBurnt->has_value());
    EXPECT_EQ((*alreadyBurnt)->Serial, kBurnt);
    EXPECT_TRUE(GuardedSentHook(*ledger_, kFree, box_, true, alreadyBurnt)(burnt).empty());
    EXPECT_EQ(ledger_->PoolStates({kFree})[0], PoolState::Sent);
}

// Two burns at one box from two benches (a station and a single burn, say): the second finds
// the first's lease and sends nothing; once the first is recorded, the box is burnt by its
// identity, though its family shows nothing to read.
TEST_F(HookBeforeCarrying, OneBurnAtATimeOnABoxThenItIsBurntByItsIdentity) {
    const std::string kFourth = "0011223344556677889900000000AAA4";
    ASSERT_EQ(ledger_->ImportSerials({kFourth}).Added, 1);
    const std::unique_ptr<Ledger> other = OpenJournalLedger(file_.string(), {});
    other->SetParty("台架二", "op2");
    const PresentIdentity unreadable{false, "", "", box_.BoxId};

    ASSERT_EQ(ledger_->ReserveNext(), kFree);
    const auto none = std::make_shared<std::optional<LedgerRecord>>();
    ASSERT_EQ(GuardedSentHook(*ledger_, kFree, box_, false, none)(unreadable), "");
    ASSERT_EQ(other->ReserveNext(), kFourth);
    const auto seen = std::make_shared<std::optional<LedgerRecord>>();
    EXPECT_EQ(GuardedSentHook(*other, kFourth, box_, false, seen)(unreadable), kMsgBusyElsewhere);
    EXPECT_EQ(other->PoolStates({kFourth})[0], PoolState::Reserved) << "nothing sent";

    LedgerRecord done = SampleRecord(kFree, kOutcomeSucceeded, "2026-12-15T10:00:00Z");
    done.Address = box_.Address;
    done.BoxId = box_.BoxId;
    ASSERT_TRUE(RecordOrSpool(ledger_.get(), {{done, PoolChange::MarkBurnt}}, "").Recorded);

    const std::string again = GuardedSentHook(*other, kFourth, box_, false, seen)(unreadable);
    EXPECT_EQ(again.rfind("该机顶盒已有串号 " + kFree, 0), 0u) << again;
    ASSERT_TRUE(seen->has_value());
    EXPECT_EQ((*seen)->BoxId, box_.BoxId);
    EXPECT_EQ(other->PoolStates({kFourth})[0], PoolState::Reserved) << "nothing sent";
}

// A burn that outlasts a lease keeps it while its lines go out; one that stops (a crash) lets it
// lapse, so the box can be burnt again.
TEST_F(HookBeforeCarrying, ALongBurnKeepsItsLeaseAndACrashedOneLetsItLapse) {
    auto now =
        std::make_shared<std::chrono::system_clock::time_point>(std::chrono::system_clock::now());
    const Clock clock = [now] { return *now; };
    const std::unique_ptr<Ledger> burning = OpenJournalLedger(file_.string(), clock);
    const std::unique_ptr<Ledger> other = OpenJournalLedger(file_.string(), clock);
    burning->SetParty("台架一", "op");
    other->SetParty("台架二", "op2");
    const PresentIdentity present{false, "", "", box_.BoxId};
    const std::string key = LeaseKey(box_.BoxId, box_.Address, "台架一");
    ASSERT_EQ(burning->ReserveNext(), kFree);
    const auto none = std::make_shared<std::optional<LedgerRecord>>();
    ASSERT_EQ(GuardedSentHook(*burning, kFree, box_, false, none)(present), "");
    WhileCarrying keep = LeaseKeeper(*burning, box_.Address, {});

    *now += kLeaseLifetime - std::chrono::seconds(10);
    keep(present);  // a line goes out
    *now += std::chrono::seconds(30);
    EXPECT_FALSE(other->TakeLease(key)) << "kept past the first lease's life";
    *now += kLeaseLifetime;  // no line since: the burning process died
    EXPECT_TRUE(other->TakeLease(key));
}

}  // namespace
}  // namespace quenlor::ledger
