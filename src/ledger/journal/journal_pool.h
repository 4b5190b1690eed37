#pragma once
// The journal's serial pool, pure: its rows and their replay. This version writes an import as
// "pool,imported,SERIAL,,TIME" and every other change as a step row, the pool's rules already
// applied (pool_rules.h): "pool,step,SERIAL,EVENT,TIME,BY_BENCH,BY_OPERATOR,BENCH,OPERATOR,
// ADDRESS,PORT,MODEL,BOX_ID,REASON,CLAIM,CLAIMED_AT,STATE" (seventeen fields: the event, who
// made it, then the serial's row whole, its state last so that a row cut short is no row).
// Rows of earlier versions, "pool,EVENT,SERIAL,BENCH,TIME" (five fields) or with six more
// "CLAIM,OPERATOR,ADDRESS,PORT,MODEL,REASON", replay by their own rules. A reader of the
// records, which takes rows of twelve, fifteen or sixteen fields only, passes over them all.
// The state of every serial is the replay of its rows in file order.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ledger/ledger.h"
#include "ledger/pool_rules.h"

namespace quenlor::ledger {

enum class PoolEventKind {
    Imported,
    Reserved,   // free -> reserved, by CLAIM
    Burnt,      // anything -> burnt
    Released,   // reserved -> free (the burn sent nothing, or the reservation expired)
    Sent,       // reserved or held, claimed by CLAIM -> sent to the box
    Held,       // reserved, sent or held -> held for the box, with the reason
    Freed,      // sent or held -> free: the operator's release, or nothing of it on the box
    Retired,    // sent or held -> out of the pool for good
    Claimed,    // held -> held, taken by CLAIM for a retry on its box
    Unclaimed,  // held, claimed -> held: the retry sent nothing
    Stepped,    // this version's rows: the row after the step, whole
};

struct PoolEvent {
    PoolEventKind Kind = PoolEventKind::Imported;
    std::string Serial;  // upper-case
    std::string Bench;   // who took it (reservations), else empty
    std::chrono::sys_seconds Time{};
    std::string Claim{};
    std::string Operator{};
    BoxRef Box{};
    std::string Reason{};
    // Stepped rows: the event's name and the serial's row after it; Bench and Operator are who
    // made the change.
    std::string Name{};
    std::optional<PoolRow> After{};

    bool operator==(const PoolEvent&) const = default;
};

// The row of a step's result, made by this ledger's bench and operator.
PoolEvent SteppedEvent(const StepResult& result);
// The event as PoolEvents lists it; nothing for an import.
std::optional<PoolEventEntry> EventEntry(const PoolEvent& event);

// One row ending in "\n": seventeen fields for a step; for the earlier kinds, as their
// version wrote them (five fields for imports, burns and releases, eleven otherwise).
std::string FormatPoolEventLine(const PoolEvent& event);
// The pool rows of a journal in file order; any other row, and a pool row cut short or
// otherwise malformed, is left out.
std::vector<PoolEvent> ParsePoolEvents(const std::string& journal);
// The same, each handed to `each` as it is read: a long journal's events are never all held at
// once (a replay's cost is then its parsing, not its memory).
void ForEachPoolEvent(const std::string& journal,
                      const std::function<void(const PoolEvent&)>& each);

// What must precede a new line so that it starts a row of its own: nothing after a whole
// line; a line end after a line cut short by a crash, then a kCutShortRow row that tells every
// reader to pass over it; a closing quote first when the cut came inside a quoted field (a
// record's detail), which would otherwise swallow the new line.
std::string CutLineEnding(const std::string& journal);

// "2026-12-15T09:22:44Z" back to its time; nothing for any other text.
std::optional<std::chrono::sys_seconds> ParseUtcTime(const std::string& text);

// Boxes' leases, kept as rows of their own: "lease,KEY,HOLDER,TIME" takes (or renews) one,
// "unlease,KEY,HOLDER,TIME" gives it back; the time last, so a row cut short is no row.
struct JournalLease {
    std::string Holder;
    long long TakenAt = 0;  // store seconds
};
std::string FormatLeaseLine(bool take, const std::string& key, const std::string& holder,
                            std::chrono::sys_seconds time);
// The leases held now, by key, as the rows leave them.
std::unordered_map<std::string, JournalLease> ParseLeases(const std::string& journal);

// The pool as its rows leave it.
class JournalPool {
  public:
    explicit JournalPool(const std::vector<PoolEvent>& events);
    // The pool as a journal's pool rows leave it.
    static JournalPool Replay(const std::string& journal);

    // Applies an event as a replay does. False (and nothing changes) when the event changes
    // nothing, so no row need be written for it.
    bool Apply(const PoolEvent& event);

    std::optional<PoolRow> RowOf(const std::string& serial) const;
    std::optional<PoolState> StateOf(const std::string& serial) const;
    bool HasMac(const std::string& macKey) const;
    // Every row in import order.
    const std::vector<PoolRow>& Rows() const { return rows_; }
    // Reservations made at or before `now - kReservationLifetime`, in import order.
    std::vector<std::string> Expired(std::chrono::sys_seconds now) const;
    // The first free serial in import order.
    std::optional<std::string> FirstFree() const;
    // Sent and held serials in import order.
    std::vector<PoolEntry> Held() const;
    PoolCounts Counts() const;

  private:
    bool ApplyEarlier(const PoolEvent& event, PoolRow& row);

    std::vector<PoolRow> rows_;  // import order
    std::unordered_map<std::string, std::size_t> index_;
    std::unordered_map<std::string, std::size_t> macs_;
};

}  // namespace quenlor::ledger
