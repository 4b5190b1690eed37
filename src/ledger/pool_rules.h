#pragma once
// The serial pool's rules, once for every backend: a table of transitions (from which states,
// on which step, under which conditions, to which state, what changes and what is logged) and
// the pure function that applies it to one row. SQLite, PostgreSQL and the journal each read
// the rows a step touches under their own lock, apply this, and write back the row and its
// event: so they cannot drift apart. Times are the store's, never a bench's.
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "ledger/ledger.h"

namespace quenlor::ledger {

// A pool row as a backend keeps it: what the pool shows, and the claim on it.
struct PoolRow {
    PoolEntry Entry;
    std::string Claim{};      // the token of the ledger object that holds it now; empty: none
    long long ClaimedAt = 0;  // store seconds of the claim, or of the send; 0: none

    bool operator==(const PoolRow&) const = default;
};

enum class PoolStep {
    Reserve,      // ReserveNext / ReserveSeveral: a free serial for this burn
    ReserveHeld,  // the serial held for this box, taken for a retry
    Claim,        // the operator's own serial for this box
    MarkSent,     // the first line carrying it goes to the box now
    MarkBurnt,    // it reached a box
    Release,      // this ledger's burn sent nothing
    Hold,         // a burn failed after sending it: held for its box
    Expire,       // a reservation that aged, never sent
    ReleaseHeld,  // the operator's word: back to free
    Retire,       // the operator's word: out of the pool for good
};

// Who asks, for which box, at what time of the store, and why.
struct StepContext {
    std::string Claim;  // this ledger object's token (NewClaimToken)
    std::string Bench;
    std::string Operator;
    BoxRef Box{};
    long long Now = 0;  // store seconds
    std::string Reason{};
};

struct StepResult {
    PoolRow Row;           // the row after the step
    PoolEventEntry Event;  // what the ledger logs of it
    std::size_t Rule = 0;  // the transition that allowed it, in PoolTransitions()
};

// The conditions a transition asks for (all of them), tested on the row before the step.
enum StepGuard : unsigned {
    kAlways = 0,
    kMyClaim = 1U << 0,    // claimed by this ledger object
    kLive = 1U << 1,       // claimed or sent less than kReservationLifetime ago
    kAged = 1U << 2,       // claimed or sent kReservationLifetime ago or more
    kUnclaimed = 1U << 3,  // no claim, or an aged one
    kSameBox = 1U << 4,    // bound to the step's box: the same non-empty BoxId
    kBoxFits = 1U << 5,    // bound to no box by BoxId, or to the step's
};

// What a transition changes besides the state; the time is always the store's now.
enum StepEffect : unsigned {
    kTakeClaim = 1U << 0,      // claim, its time, bench and operator: this ledger's
    kDropClaim = 1U << 1,      // no claim
    kRenewClaim = 1U << 2,     // the claim's time: now
    kBindBox = 1U << 3,        // bound to the step's box
    kKeepBoundBox = 1U << 4,   // bound to the step's box unless already bound to one by BoxId
    kBindGivenBox = 1U << 5,   // bound to the step's box when it names one
    kClearBox = 1U << 6,       // bound to no box
    kSetReason = 1U << 7,      // the step's reason
    kClearReason = 1U << 8,    // no reason
    kInterrupted = 1U << 9,    // the reason kReasonInterrupted
    kOperatorWord = 1U << 10,  // the operator: the step's
};

constexpr unsigned StateBit(PoolState state) {
    return 1U << static_cast<unsigned>(state);
}

struct Transition {
    PoolStep Step;
    unsigned From;  // StateBit of each state it applies to
    unsigned When;  // StepGuard
    PoolState To;
    const char* Event;
    unsigned Effects;  // StepEffect
};

// A sent serial whose burn went quiet for a lifetime: its process died mid-burn.
inline constexpr const char* kReasonInterrupted = "烧写中断";

// Every transition; a step no row allows is refused.
std::span<const Transition> PoolTransitions();

// The first transition of the table that allows the step on this row, applied; nothing when
// none does (the row stays as it is and nothing is logged).
std::optional<StepResult> ApplyStep(const PoolRow& row, PoolStep step, const StepContext& context);

// The step a record's pool change makes (None makes none: not to be asked).
PoolStep StepForChange(PoolChange change);

// Whether a ledger object with this claim token may take a box's lease held by `holder` (empty:
// nobody) since `takenAt`, at `now` (store seconds): free, its own, or lapsed.
bool LeaseTakable(const std::string& holder, long long takenAt, const std::string& claim,
                  long long now);

// What a refused claim of a serial in `state` tells the operator.
SerialClaim::Result ClaimRefusal(PoolState state);

}  // namespace quenlor::ledger
