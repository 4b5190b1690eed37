// The pool's transition table, row by row: every step from every state that matters, with the
// conditions on either side of each rule (whose claim, how old, which box). The backends only
// apply this; ledger_store_test checks that all three do so alike.
#include "ledger/pool_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quenlor::ledger {
namespace {

constexpr long long kNow = 1'800'000'000;
constexpr long long kLifetime = std::chrono::seconds(kReservationLifetime).count();
const BoxRef kX{"127.0.0.5", 5555, "EC6108V9", "15010038474e4433"};
const BoxRef kY{"127.0.0.6", 5555, "EC6108V9", "9b000000a1b2c3d4"};
const BoxRef kNone{"127.0.0.7", 5555, "EC6108V9", ""};  // a box that gave no identity
const BoxRef kOld{"127.0.0.5", 5555, "EC6108V9", ""};   // bound by address, before box ids

PoolRow Row(PoolState state, std::string claim = "", long long claimedAt = 0, BoxRef box = {},
            std::string reason = "") {
    PoolRow row;
    row.Entry.Serial = "00112233445566778899AABBCCDDEEFF";
    row.Entry.State = state;
    row.Entry.Bench = "B";
    row.Entry.Operator = "李四";
    row.Entry.Box = std::move(box);
    row.Entry.Time = "2026-12-01T08:00:00Z";
    row.Entry.Reason = std::move(reason);
    row.Claim = std::move(claim);
    row.ClaimedAt = claimedAt;
    return row;
}

constexpr long long kLive = kNow - kLifetime + 1;  // claimed a second short of the lifetime
constexpr long long kAged = kNow - kLifetime;

struct Case {
    const char* Name;
    PoolRow Before;
    PoolStep Step;
    BoxRef Box;
    bool Allowed;
    // When allowed: the state, event, claim, bound box and reason after it.
    PoolState To = PoolState::Free;
    const char* Event = "";
    const char* Claim = "";
    BoxRef Bound{};
    const char* Reason = "";
};

using S = PoolState;
using P = PoolStep;

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // Reserve: free only; an earlier life's box and reason go.
        {"reserve free",
         Row(S::Free, "", 0, kX, "box checked"),
         P::Reserve,
         {},
         true,
         S::Reserved,
         "reserved",
         "mine",
         {},
         ""},
        {"reserve reserved", Row(S::Reserved, "theirs", kLive), P::Reserve, {}, false},
        {"reserve held", Row(S::Held, "", 0, kX), P::Reserve, kX, false},
        // ReserveHeld: by the same non-empty box id, unclaimed or aged, or a dead burn's send.
        {"held for this box", Row(S::Held, "", 0, kX, "第 2 行"), P::ReserveHeld, kX, true, S::Held,
         "claimed", "mine", kX, "第 2 行"},
        {"held, another box", Row(S::Held, "", 0, kX), P::ReserveHeld, kY, false},
        {"held, box without id", Row(S::Held, "", 0, kOld), P::ReserveHeld, kNone, false},
        {"held before box ids", Row(S::Held, "", 0, kOld), P::ReserveHeld, kX, false},
        {"held, another burn has it", Row(S::Held, "theirs", kLive, kX), P::ReserveHeld, kX, false},
        {"held, their claim aged", Row(S::Held, "theirs", kAged, kX), P::ReserveHeld, kX, true,
         S::Held, "claimed", "mine", kX, ""},
        {"sent, burn alive", Row(S::Sent, "theirs", kLive, kX), P::ReserveHeld, kX, false},
        {"sent, burn died", Row(S::Sent, "theirs", kAged, kX), P::ReserveHeld, kX, true, S::Held,
         "claimed", "mine", kX, kReasonInterrupted},
        {"free is not held", Row(S::Free), P::ReserveHeld, kX, false},
        // Claim: a free one, or one held for this very box.
        {"claim free",
         Row(S::Free, "", 0, kY, "old"),
         P::Claim,
         kX,
         true,
         S::Reserved,
         "reserved",
         "mine",
         {},
         ""},
        {"claim held for it", Row(S::Held, "", 0, kX, "第 2 行"), P::Claim, kX, true, S::Held,
         "claimed", "mine", kX, "第 2 行"},
        {"claim held for another", Row(S::Held, "", 0, kX), P::Claim, kY, false},
        {"claim held before box ids", Row(S::Held, "", 0, kOld), P::Claim, kNone, false},
        {"claim sent by a dead burn", Row(S::Sent, "theirs", kAged, kX), P::Claim, kX, true,
         S::Held, "claimed", "mine", kX, kReasonInterrupted},
        {"claim sent, alive", Row(S::Sent, "theirs", kLive, kX), P::Claim, kX, false},
        {"claim reserved", Row(S::Reserved, "theirs", kLive), P::Claim, kX, false},
        {"claim burnt", Row(S::Burnt), P::Claim, kX, false},
        {"claim retired", Row(S::Retired), P::Claim, kX, false},
        // MarkSent: this ledger's live claim, and no other box bound.
        {"send reserved", Row(S::Reserved, "mine", kLive), P::MarkSent, kX, true, S::Sent, "sent",
         "mine", kX, ""},
        {"send to a box without id", Row(S::Reserved, "mine", kLive), P::MarkSent, kNone, true,
         S::Sent, "sent", "mine", kNone, ""},
        {"send held for it", Row(S::Held, "mine", kLive, kX, "第 2 行"), P::MarkSent, kX, true,
         S::Sent, "sent", "mine", kX, ""},
        {"send held to another box", Row(S::Held, "mine", kLive, kX), P::MarkSent, kY, false},
        {"send held to a box without id", Row(S::Held, "mine", kLive, kX), P::MarkSent, kNone,
         false},
        {"send aged", Row(S::Reserved, "mine", kAged), P::MarkSent, kX, false},
        {"send theirs", Row(S::Reserved, "theirs", kLive), P::MarkSent, kX, false},
        {"send free", Row(S::Free), P::MarkSent, kX, false},
        {"send twice", Row(S::Sent, "mine", kLive, kX), P::MarkSent, kX, false},
        {"send burnt", Row(S::Burnt, "", 0, kY), P::MarkSent, kX, false},
        {"send burnt, box without id", Row(S::Burnt, "", 0, kNone), P::MarkSent, kNone, false},
        {"send burnt before box ids", Row(S::Burnt), P::MarkSent, kX, false},
        {"reuse into its own box", Row(S::Burnt, "", 0, kX), P::MarkSent, kX, true, S::Burnt,
         "resent", "", kX, ""},
        {"send retired", Row(S::Retired), P::MarkSent, kX, false},
        // MarkBurnt: whatever it was, bound to the box it reached when that is named.
        {"burn sent", Row(S::Sent, "mine", kLive, kX), P::MarkBurnt, kX, true, S::Burnt, "burnt",
         "", kX, ""},
        {"burn typed", Row(S::Free), P::MarkBurnt, {}, true, S::Burnt, "burnt", "", {}, ""},
        {"burn retired",
         Row(S::Retired, "", 0, kX, "lost"),
         P::MarkBurnt,
         {},
         true,
         S::Burnt,
         "burnt",
         "",
         kX,
         "lost"},
        {"burn burnt", Row(S::Burnt), P::MarkBurnt, kX, false},
        // Release: this ledger's own claim only; a retry that sent nothing leaves it held.
        {"release reserved",
         Row(S::Reserved, "mine", kAged),
         P::Release,
         {},
         true,
         S::Free,
         "returned",
         "",
         {},
         ""},
        {"release held retry",
         Row(S::Held, "mine", kLive, kX, "第 2 行"),
         P::Release,
         {},
         true,
         S::Held,
         "unclaimed",
         "",
         kX,
         "第 2 行"},
        {"release theirs", Row(S::Reserved, "theirs", kLive), P::Release, {}, false},
        {"release sent", Row(S::Sent, "mine", kLive, kX), P::Release, {}, false},
        // Hold: after sending; the box it was sent to stays its box.
        {"hold sent", Row(S::Sent, "mine", kLive, kX), P::Hold, kY, true, S::Held, "held", "", kX,
         "why"},
        {"hold sent before box ids", Row(S::Sent, "mine", kLive, kOld), P::Hold, kX, true, S::Held,
         "held", "", kX, "why"},
        {"hold reserved", Row(S::Reserved, "theirs", kLive), P::Hold, kX, true, S::Held, "held", "",
         kX, "why"},
        {"hold freed meanwhile", Row(S::Free, "", 0, kY), P::Hold, kX, true, S::Held, "held", "",
         kX, "why"},
        {"hold burnt", Row(S::Burnt), P::Hold, kX, false},
        {"hold retired", Row(S::Retired), P::Hold, kX, false},
        // Expire: reservations never sent, after the lifetime.
        {"expire aged",
         Row(S::Reserved, "theirs", kAged),
         P::Expire,
         {},
         true,
         S::Free,
         "expired",
         "",
         {},
         ""},
        {"expire live", Row(S::Reserved, "theirs", kLive), P::Expire, {}, false},
        {"expire sent", Row(S::Sent, "theirs", kAged - 3600, kX), P::Expire, {}, false},
        {"expire held", Row(S::Held, "theirs", kAged, kX), P::Expire, {}, false},
        // The operator's word on a sent or held serial.
        {"release held",
         Row(S::Held, "", 0, kX, "第 2 行"),
         P::ReleaseHeld,
         {},
         true,
         S::Free,
         "released",
         "",
         kX,
         "why"},
        {"release sent",
         Row(S::Sent, "theirs", kLive, kX),
         P::ReleaseHeld,
         {},
         true,
         S::Free,
         "released",
         "",
         kX,
         "why"},
        {"release free", Row(S::Free), P::ReleaseHeld, {}, false},
        {"retire held",
         Row(S::Held, "", 0, kX),
         P::Retire,
         {},
         true,
         S::Retired,
         "retired",
         "",
         kX,
         "why"},
        {"retire reserved", Row(S::Reserved, "mine", kLive), P::Retire, {}, false},
    };
    return cases;
}

TEST(PoolRules, EveryTransitionAndTheRefusalsAroundIt) {
    std::set<std::size_t> used;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const StepContext context{"mine", "A", "张三", c.Box, kNow, "why"};
        const std::optional<StepResult> result = ApplyStep(c.Before, c.Step, context);
        ASSERT_EQ(result.has_value(), c.Allowed);
        if (!result) {
            continue;
        }
        used.insert(result->Rule);
        const PoolRow& after = result->Row;
        EXPECT_EQ(after.Entry.State, c.To);
        EXPECT_EQ(result->Event.Event, c.Event);
        EXPECT_EQ(after.Claim, c.Claim);
        EXPECT_EQ(after.ClaimedAt == 0, after.Claim.empty() && c.To != PoolState::Sent);
        EXPECT_EQ(after.Entry.Box, c.Bound);
        EXPECT_EQ(after.Entry.Reason, c.Reason);
        EXPECT_EQ(after.Entry.Serial, c.Before.Entry.Serial);
        // Every change is stamped with the store's time, and logged with who made it and the
        // row's box and reason after it.
        EXPECT_EQ(after.Entry.Time, "2027-01-15T08:00:00Z");
        EXPECT_EQ(result->Event, (PoolEventEntry{after.Entry.Time, after.Entry.Serial, c.Event, "A",
                                                 "张三", after.Entry.Box, after.Entry.Reason}));
        // The claim's bench and operator are whoever took it; the operator's word names its
        // operator.
        const bool taken = std::string(c.Event) == "reserved" || std::string(c.Event) == "claimed";
        EXPECT_EQ(after.Entry.Bench, taken ? "A" : "B");
        const bool word = c.Step == P::ReleaseHeld || c.Step == P::Retire;
        EXPECT_EQ(after.Entry.Operator, taken || word ? "张三" : "李四");
        if (c.Step == P::MarkSent && c.To == PoolState::Sent) {
            EXPECT_EQ(after.ClaimedAt, kNow) << "a send renews the claim's time";
        }
    }
    for (std::size_t rule = 0; rule < PoolTransitions().size(); ++rule) {
        EXPECT_EQ(used.count(rule), 1u) << "no case for transition " << rule;
    }
}

TEST(PoolRules, ARefusedClaimSaysWhy) {
    EXPECT_EQ(ClaimRefusal(PoolState::Reserved), SerialClaim::Result::InUse);
    EXPECT_EQ(ClaimRefusal(PoolState::Sent), SerialClaim::Result::InUse);
    EXPECT_EQ(ClaimRefusal(PoolState::Held), SerialClaim::Result::InUse);
    EXPECT_EQ(ClaimRefusal(PoolState::Burnt), SerialClaim::Result::Burnt);
    EXPECT_EQ(ClaimRefusal(PoolState::Retired), SerialClaim::Result::Retired);
}

TEST(PoolRules, NoBoxMayCarryABroadcastZeroOrMulticastMac) {
    const struct {
        const char* Key;
        bool Usable;
    } cases[] = {
        {"0011AABBCCDD", true},  {"02AABBCCDDEE", true},  {"FCFFFFFFFFFF", true},
        {"aabbccddeeff", true},  {"FFFFFFFFFFFF", false}, {"ffffffffffff", false},
        {"000000000000", false}, {"01005E000001", false}, {"3300AABBCCDD", false},
        {"FF0011223344", false}, {"0011AABBCCD", false},  {"0011AABBCCDG", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUsableMac(c.Key), c.Usable) << c.Key;
    }
}

}  // namespace
}  // namespace quenlor::ledger
