/*
 * Decides what a step does to one serial's pool row, without any storage access. ApplyStep looks
 * through kTransitions, Allows tests a transition's states and guards against the row, and Apply
 * builds the changed row and its event. A usual path is Free, Reserved, Sent, then Burnt; a
 * failure after sending leads to Held, from where the same box can claim the serial again. The
 * rest are small rules for leases, refused claims and MAC addresses.
 */
#include "ledger/pool_rules.h"

#include <array>

namespace quenlor::ledger {

namespace {

// One bit per state, so that a transition's From can join several with "|" and Allows can test
// them with one "&".
constexpr unsigned kFree = StateBit(PoolState::Free);
constexpr unsigned kReserved = StateBit(PoolState::Reserved);
constexpr unsigned kSent = StateBit(PoolState::Sent);
constexpr unsigned kHeld = StateBit(PoolState::Held);
constexpr unsigned kBurnt = StateBit(PoolState::Burnt);
constexpr unsigned kRetired = StateBit(PoolState::Retired);

// Where the backends differed before this table, the sound one was kept: every change stamps
// the store's now; a serial held for a dead burn says so (kReasonInterrupted); a reservation
// starts bound to no box and with no reason from an earlier life; a failure after sending holds
// the serial even when the operator freed it meanwhile (it may sit on the box).
constexpr std::array<Transition, 16> kTransitions = {{
    {PoolStep::Reserve, kFree, kAlways, PoolState::Reserved, "reserved",
     kTakeClaim | kClearBox | kClearReason},
    {PoolStep::ReserveHeld, kHeld, kSameBox | kUnclaimed, PoolState::Held, "claimed", kTakeClaim},
    {PoolStep::ReserveHeld, kSent, kSameBox | kAged, PoolState::Held, "claimed",
     kTakeClaim | kInterrupted},
    {PoolStep::Claim, kFree, kAlways, PoolState::Reserved, "reserved",
     kTakeClaim | kClearBox | kClearReason},
    {PoolStep::Claim, kHeld, kSameBox | kUnclaimed, PoolState::Held, "claimed", kTakeClaim},
    {PoolStep::Claim, kSent, kSameBox | kAged, PoolState::Held, "claimed",
     kTakeClaim | kInterrupted},
    {PoolStep::MarkSent, kReserved | kHeld, kMyClaim | kLive | kBoxFits, PoolState::Sent, "sent",
     kRenewClaim | kBindBox | kClearReason},
    // The operator's reuse of a burnt serial: only into the box it was burnt into, known by its
    // identity (a re-burn of that box); it stays burnt, whatever that burn does.
    {PoolStep::MarkSent, kBurnt, kSameBox, PoolState::Burnt, "resent", 0},
    {PoolStep::MarkBurnt, kFree | kReserved | kSent | kHeld | kRetired, kAlways, PoolState::Burnt,
     "burnt", kDropClaim | kBindGivenBox},
    {PoolStep::Release, kReserved, kMyClaim, PoolState::Free, "returned", kDropClaim},
    {PoolStep::Release, kHeld, kMyClaim, PoolState::Held, "unclaimed", kDropClaim},
    {PoolStep::Hold, kFree | kReserved, kAlways, PoolState::Held, "held",
     kDropClaim | kBindBox | kSetReason},
    {PoolStep::Hold, kSent | kHeld, kAlways, PoolState::Held, "held",
     kDropClaim | kKeepBoundBox | kSetReason},
    {PoolStep::Expire, kReserved, kAged, PoolState::Free, "expired", kDropClaim},
    {PoolStep::ReleaseHeld, kSent | kHeld, kAlways, PoolState::Free, "released",
     kDropClaim | kOperatorWord | kSetReason},
    {PoolStep::Retire, kSent | kHeld, kAlways, PoolState::Retired, "retired",
     kDropClaim | kOperatorWord | kSetReason},
}};

bool Allows(const Transition& t, const PoolRow& row, const StepContext& c) {
    if ((t.From & StateBit(row.Entry.State)) == 0U) {
        return false;
    }
    // The limit is inclusive: with a lifetime of L seconds, a claim made at Now - L is aged and
    // one made a second later is still live. A row without a claim has ClaimedAt 0 and so counts
    // as aged for any real store time.
    const long long oldest = c.Now - std::chrono::seconds(kReservationLifetime).count();
    const bool aged = row.ClaimedAt <= oldest;
    const std::string& bound = row.Entry.Box.BoxId;
    // The order must match the StepGuard bits, since entry i is tested for bit 1 << i: entry 4 is
    // kSameBox, bit 1 << 4. A new guard needs its entry at the same position. Empty claims and
    // empty BoxIds never count as equal, so two unidentified boxes are not taken for the same one.
    const bool checks[] = {
        !row.Claim.empty() && row.Claim == c.Claim,
        !aged,
        aged,
        row.Claim.empty() || aged,
        !c.Box.BoxId.empty() && bound == c.Box.BoxId,
        bound.empty() || bound == c.Box.BoxId,
    };
    for (std::size_t i = 0; i < std::size(checks); ++i) {
        if ((t.When & (1U << i)) != 0U && !checks[i]) {
            return false;
        }
    }
    return true;
}

// Works on a copy, so the caller's row stays untouched until the result is written back. It does
// not test the guards; Allows must have passed first.
StepResult Apply(const Transition& t, const PoolRow& row, const StepContext& c) {
    StepResult result{row, {}, 0};
    PoolRow& r = result.Row;
    PoolEntry& e = r.Entry;
    const unsigned fx = t.Effects;
    e.State = t.To;
    e.Time = FormatUtcTime(std::chrono::system_clock::time_point(std::chrono::seconds(c.Now)));
    if ((fx & kTakeClaim) != 0U) {
        r.Claim = c.Claim;
        r.ClaimedAt = c.Now;
        e.Bench = c.Bench;
        e.Operator = c.Operator;
    }
    // Bench and operator stay in the entry, so the row still shows who last had the serial.
    if ((fx & kDropClaim) != 0U) {
        r.Claim.clear();
        r.ClaimedAt = 0;
    }
    // Ageing restarts at the send: a serial claimed at 100 and sent at 400 gets ClaimedAt 400, and
    // a long preparation does not make a running burn look interrupted.
    if ((fx & kRenewClaim) != 0U) {
        r.ClaimedAt = c.Now;
    }
    // An address alone is enough to count as a given box here, whereas kKeepBoundBox looks only at
    // BoxId: a row that has just an address is bound anew. When neither is given, kBindGivenBox
    // leaves the known box in place instead of blanking it.
    const bool givenBox = !c.Box.Address.empty() || !c.Box.BoxId.empty();
    if ((fx & kBindBox) != 0U || ((fx & kKeepBoundBox) != 0U && e.Box.BoxId.empty()) ||
        ((fx & kBindGivenBox) != 0U && givenBox)) {
        e.Box = c.Box;
    }
    if ((fx & kClearBox) != 0U) {
        e.Box = BoxRef{};
    }
    if ((fx & kSetReason) != 0U) {
        e.Reason = c.Reason;
    }
    if ((fx & kClearReason) != 0U) {
        e.Reason.clear();
    }
    if ((fx & kInterrupted) != 0U) {
        e.Reason = kReasonInterrupted;
    }
    if ((fx & kOperatorWord) != 0U) {
        e.Operator = c.Operator;
    }
    // Built last, so the event shows the box and reason as the step left them. Bench and operator
    // come from the context, not the row, because many steps leave the row's own unchanged.
    result.Event = PoolEventEntry{e.Time, e.Serial, t.Event, c.Bench, c.Operator, e.Box, e.Reason};
    return result;
}

}  // namespace

std::span<const Transition> PoolTransitions() {
    return kTransitions;
}

std::optional<StepResult> ApplyStep(const PoolRow& row, PoolStep step, const StepContext& context) {
    // Rows of the same step have no From state in common, so at most one can match. If a new row
    // overlaps an earlier one, the earlier wins wherever both guards pass.
    for (std::size_t i = 0; i < kTransitions.size(); ++i) {
        const Transition& t = kTransitions[i];
        if (t.Step == step && Allows(t, row, context)) {
            StepResult result = Apply(t, row, context);
            result.Rule = i;
            return result;
        }
    }
    return std::nullopt;
}

PoolStep StepForChange(PoolChange change) {
    switch (change) {
        case PoolChange::Release:
            return PoolStep::Release;
        case PoolChange::Hold:
            return PoolStep::Hold;
        case PoolChange::MarkBurnt:
        // None ends in MarkBurnt only because something must be returned; a caller that does not
        // filter it out first would burn the serial.
        case PoolChange::None:
            break;
    }
    return PoolStep::MarkBurnt;
}

// The holder may take its own lease again at any time. For others the limit is inclusive: a lease
// taken at 100 with a lifetime of L seconds is open to them from 100 + L on.
bool LeaseTakable(const std::string& holder, long long takenAt, const std::string& claim,
                  long long now) {
    return holder.empty() || holder == claim ||
           takenAt <= now - std::chrono::seconds(kLeaseLifetime).count();
}

SerialClaim::Result ClaimRefusal(PoolState state) {
    switch (state) {
        case PoolState::Burnt:
            return SerialClaim::Result::Burnt;
        case PoolState::Retired:
            return SerialClaim::Result::Retired;
        case PoolState::Free:
        case PoolState::Reserved:
        case PoolState::Sent:
        case PoolState::Held:
            // These states are not final: a Held serial, for example, is refused while it is bound
            // to another box or another claim on it is live.
            break;
    }
    return SerialClaim::Result::InUse;
}

// Expects exactly 12 hex digits in either case, without separators; "00:1A:..." fails on its
// length.
bool IsUsableMac(const std::string& macKey) {
    if (macKey.size() != 12) {
        return false;
    }
    int firstOctet = 0;
    bool allZero = true;
    bool allOnes = true;
    for (std::size_t i = 0; i < macKey.size(); ++i) {
        const char c = macKey[i];
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        allZero = allZero && digit == 0;
        allOnes = allOnes && digit == 15;
        if (i < 2) {
            firstOctet = firstOctet * 16 + digit;
        }
    }
    // The lowest bit of the first octet marks a group address, which no single device owns:
    // "01005E000001" gives 0 * 16 + 1 = 1, odd, and is refused, while a first octet of "02"
    // passes.
    return !allZero && !allOnes && (firstOctet & 1) == 0;
}

}  // namespace quenlor::ledger
