#pragma once
// The journal's serial pool, pure: its rows and their replay. A pool row is
// "pool,EVENT,SERIAL,BENCH,TIME" (five fields), so a reader of the records, which takes rows of
// twelve fields only, passes over it and old journals stay what they were. The state of every
// serial is the replay of its rows in file order.
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ledger/ledger.h"

namespace quenlor::ledger {

enum class PoolEventKind { Imported, Reserved, Burnt, Released };

struct PoolEvent {
    PoolEventKind Kind = PoolEventKind::Imported;
    std::string Serial;  // upper-case
    std::string Bench;   // who took it (reservations), else empty
    std::chrono::sys_seconds Time{};

    bool operator==(const PoolEvent&) const = default;
};

// One row ending in "\n".
std::string FormatPoolEventLine(const PoolEvent& event);
// The pool rows of a journal in file order; any other row, and a pool row cut short or
// otherwise malformed, is left out.
std::vector<PoolEvent> ParsePoolEvents(const std::string& journal);

// What must precede a new line so that it starts a row of its own: nothing after a whole
// line; a line end after a line cut short by a crash; a closing quote first when the cut came
// inside a quoted field (a record's detail), which would otherwise swallow the new line.
std::string CutLineEnding(const std::string& journal);

// "2026-12-15T09:22:44Z" back to its time; nothing for any other text.
std::optional<std::chrono::sys_seconds> ParseUtcTime(const std::string& text);

// The pool as its rows leave it.
class JournalPool {
  public:
    enum class State { Free, Reserved, Burnt };

    explicit JournalPool(const std::vector<PoolEvent>& events);

    // Applies an event as a replay does: imported adds an unknown serial as free; reserved
    // takes a free one; burnt ends a known one; released frees a reserved one. False (and
    // nothing changes) when the event changes nothing, so no row need be written for it.
    bool Apply(const PoolEvent& event);

    std::optional<State> StateOf(const std::string& serial) const;
    // Reservations made at or before `now - kReservationLifetime`, in import order.
    std::vector<std::string> Expired(std::chrono::sys_seconds now) const;
    // The first free serial in import order.
    std::optional<std::string> FirstFree() const;
    PoolCounts Counts() const;

  private:
    struct Entry {
        std::string Serial;
        State Now = State::Free;
        std::chrono::sys_seconds ReservedAt{};
    };
    std::vector<Entry> entries_;  // import order
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace quenlor::ledger
