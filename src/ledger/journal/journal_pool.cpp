/*
 * Turns the journal's text into the pool's state and back: one half formats and parses CSV rows,
 * the other replays the parsed events into rows held in memory. Reading goes from
 * ForEachPoolEvent, which passes over what it cannot parse in full, to JournalPool::Apply, which
 * either takes a step row's result as it stands or sends an earlier version's row through that
 * version's rules. Writing goes from SteppedEvent to FormatPoolEventLine, whose field order must
 * match the indexes the parser uses. Order matters throughout: an import must come before a
 * serial's other events, and two maps point into the row list by position. Leases are parsed
 * separately and never touch the pool.
 */
#include "ledger/journal/journal_pool.h"

#include <algorithm>
#include <array>

#include "burn/serial_rules.h"
#include "ledger/ledger_text.h"
#include "ledger/record_fields.h"
#include "report/report_fields.h"

namespace quenlor::ledger {

namespace {

constexpr const char* kPoolRow = "pool";
// Used to check a row's state text before ParsePoolState is given it. None of these names is a
// prefix of another, so a state cut short, such as "hel", matches nothing and the row is dropped.
constexpr std::array<const char*, 6> kStateNames = {"free", "reserved", "sent",
                                                    "held", "burnt",    "retired"};
// The order must be that of PoolEventKind: the writer indexes this array by the kind and the
// reader turns a position back into a kind, so "burnt" at position 2 is PoolEventKind::Burnt.
// Stepped, the eleventh kind, has no name here, so an event of that kind must carry its After row
// to be written or listed.
constexpr std::array<const char*, 10> kEventNames = {"imported", "reserved", "burnt", "released",
                                                     "sent",     "held",     "freed", "retired",
                                                     "claimed",  "unclaimed"};
constexpr const char* kStepKind = "step";
constexpr std::size_t kShortRow = 5;
// The five fields of a short row and the six more that the longer kinds carry.
constexpr std::size_t kLongRow = 11;
constexpr std::size_t kStepRow = 17;

// Writer and reader both ask this, so a kind moved from one form to the other changes how existing
// rows are read as well as how new ones are written.
bool ShortForm(PoolEventKind kind) {
    return kind == PoolEventKind::Imported || kind == PoolEventKind::Burnt ||
           kind == PoolEventKind::Released;
}

int ToPort(const std::string& text) {
    int value = 0;
    for (char c : text) {
        // The limit is tested before the multiplication, so value can reach at most 100000 * 10 +
        // 9 = 1000009 and the int cannot overflow. An empty text gives 0, the same as a malformed
        // one.
        if (c < '0' || c > '9' || value > 100000) {
            return 0;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Digits only, no more than a time in seconds holds; nothing for anything else.
std::optional<long long> ToSeconds(const std::string& text) {
    // Twelve digits make at most 999999999999, which fits a long long, so the loop needs no
    // overflow check.
    if (text.empty() || text.size() > 12) {
        return std::nullopt;
    }
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// A step row back to its event; nothing when a field is not what it must be.
std::optional<PoolEvent> ParseStepRow(const std::vector<std::string>& row) {
    const auto time = ParseUtcTime(row[4]);
    const auto claimedAt = ToSeconds(row[15]);
    const auto state = std::find_if(kStateNames.begin(), kStateNames.end(),
                                    [&](const char* name) { return row[16] == name; });
    if (!time || !claimedAt || state == kStateNames.end() || row[3].empty()) {
        return std::nullopt;
    }
    PoolRow after;
    PoolEntry& e = after.Entry;
    // Upper-cased so that later events of the serial find it under the same key in the pool's
    // index.
    e.Serial = PoolKey(row[2]);
    e.State = ParsePoolState(row[16]);
    e.Bench = row[7];
    e.Operator = row[8];
    e.Box = BoxRef{row[9], ToPort(row[10]), row[11], row[12]};
    e.Time = row[4];
    e.Reason = row[13];
    after.Claim = row[14];
    after.ClaimedAt = *claimedAt;
    // Fields 5 and 6 say who made the change, while 7 and 8, read above, say whom the serial's row
    // names after it. The two can differ, for instance when one operator releases what another
    // took.
    PoolEvent event{PoolEventKind::Stepped, e.Serial, row[5], *time};
    event.Operator = row[6];
    event.Name = row[3];
    event.After = std::move(after);
    return event;
}

// Checks neither the length nor the characters: the caller must know that the range lies within
// the text and holds digits only.
int Digits(const std::string& text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

PoolEvent SteppedEvent(const StepResult& result) {
    const PoolEventEntry& ev = result.Event;
    // A time that does not parse becomes 1970-01-01T00:00:00Z here. The written line is not
    // affected, since a step's line takes its time from the row in After.
    PoolEvent event{PoolEventKind::Stepped, result.Row.Entry.Serial, ev.Bench,
                    ParseUtcTime(ev.Time).value_or(std::chrono::sys_seconds{})};
    event.Operator = ev.Operator;
    event.Name = ev.Event;
    event.After = result.Row;
    return event;
}

std::optional<PoolEventEntry> EventEntry(const PoolEvent& event) {
    if (event.Kind == PoolEventKind::Imported) {
        return std::nullopt;
    }
    // For a step, the box, the reason and the time come from the row after the change, but the
    // bench and operator come from the event, because the entry tells who made the change.
    if (event.After) {
        const PoolEntry& e = event.After->Entry;
        return PoolEventEntry{e.Time,         e.Serial, event.Name, event.Bench,
                              event.Operator, e.Box,    e.Reason};
    }
    return PoolEventEntry{FormatUtcTime(event.Time),
                          event.Serial,
                          kEventNames[static_cast<std::size_t>(event.Kind)],
                          event.Bench,
                          event.Operator,
                          event.Box,
                          event.Reason};
}

std::string FormatPoolEventLine(const PoolEvent& event) {
    // Appended field by field: GCC 12 at -O3 takes a chain of "," + text for an overlapping
    // copy (-Wrestrict) and fails the Release build.
    std::vector<std::string> fields;
    if (event.After) {
        const PoolRow& r = *event.After;
        const PoolEntry& e = r.Entry;
        // ParseStepRow reads these by position, so a field added or moved here must move there
        // too: the name is field 3, the claim 14, its time 15 and the state 16.
        fields = {kPoolRow,
                  kStepKind,
                  e.Serial,
                  CsvQuote(event.Name),
                  e.Time,
                  CsvQuote(event.Bench),
                  CsvQuote(event.Operator),
                  CsvQuote(e.Bench),
                  CsvQuote(e.Operator),
                  CsvQuote(e.Box.Address),
                  std::to_string(e.Box.Port),
                  CsvQuote(e.Box.Model),
                  CsvQuote(e.Box.BoxId),
                  CsvQuote(e.Reason),
                  CsvQuote(r.Claim),
                  std::to_string(r.ClaimedAt),
                  PoolStateName(e.State)};
    } else {
        fields = {kPoolRow, kEventNames[static_cast<std::size_t>(event.Kind)], event.Serial,
                  CsvQuote(event.Bench), FormatUtcTime(event.Time)};
    }
    // The long form has no field for a BoxId, so a box's identity does not survive being written
    // this way.
    if (!event.After && !ShortForm(event.Kind)) {
        for (std::string field :
             {CsvQuote(event.Claim), CsvQuote(event.Operator), CsvQuote(event.Box.Address),
              std::to_string(event.Box.Port), CsvQuote(event.Box.Model), CsvQuote(event.Reason)}) {
            fields.push_back(std::move(field));
        }
    }
    std::string line;
    for (const std::string& field : fields) {
        line.append(field);
        line.push_back(',');
    }
    // Each field was followed by a comma, so the last one is turned into the line end. There are
    // always at least five fields, so the line is never empty here.
    line.back() = '\n';
    return line;
}

std::vector<PoolEvent> ParsePoolEvents(const std::string& journal) {
    std::vector<PoolEvent> events;
    ForEachPoolEvent(journal, [&](const PoolEvent& event) { events.push_back(event); });
    return events;
}

void ForEachPoolEvent(const std::string& journal,
                      const std::function<void(const PoolEvent&)>& each) {
    for (const auto& row : ParseCsvRows(journal)) {
        // The width is tested first, which makes the indexing after it valid. A step row that
        // fails to parse is dropped without ending the replay.
        if (row.size() == kStepRow && row[0] == kPoolRow && row[1] == kStepKind &&
            row[2].size() == kSerialLength && IsHexSerial(row[2])) {
            if (std::optional<PoolEvent> event = ParseStepRow(row)) {
                each(*event);
            }
            continue;
        }
        if ((row.size() != kShortRow && row.size() != kLongRow) || row[0] != kPoolRow) {
            continue;
        }
        const auto kind = std::find_if(kEventNames.begin(), kEventNames.end(),
                                       [&](const char* name) { return row[1] == name; });
        // The time is checked whole: a short row cut within it is no event.
        const auto time = ParseUtcTime(row[4]);
        if (kind == kEventNames.end() || !time || row[2].size() != kSerialLength ||
            !IsHexSerial(row[2])) {
            continue;
        }
        // The position in kEventNames is the kind's number. The serial is upper-cased, as for step
        // rows.
        PoolEvent event{static_cast<PoolEventKind>(kind - kEventNames.begin()), PoolKey(row[2]),
                        row[3], *time};
        if (row.size() == kLongRow) {
            event.Claim = row[5];
            event.Operator = row[6];
            // The BoxId stays empty, as these rows never held one.
            event.Box = BoxRef{row[7], ToPort(row[8]), row[9]};
            event.Reason = row[10];
        } else if (!ShortForm(event.Kind)) {
            // A long event cut to five fields lost its claim: reading it would free nothing and
            // could mislead; the one event of the first version in that form is "reserved".
            if (event.Kind != PoolEventKind::Reserved) {
                continue;
            }
        }
        each(event);
    }
}

std::string FormatLeaseLine(bool take, const std::string& key, const std::string& holder,
                            std::chrono::sys_seconds time) {
    std::string line = take ? "lease," : "unlease,";
    line.append(CsvQuote(key));
    line.push_back(',');
    line.append(CsvQuote(holder));
    line.push_back(',');
    line.append(FormatUtcTime(time));
    line.push_back('\n');
    return line;
}

// Rows are applied in file order, so a later "lease" for a key replaces the earlier one, whoever
// held it. Leases past kLeaseLifetime are still in the result: TakenAt is there for comparing with
// the store's clock.
std::unordered_map<std::string, JournalLease> ParseLeases(const std::string& journal) {
    std::unordered_map<std::string, JournalLease> leases;
    for (const auto& row : ParseCsvRows(journal)) {
        if (row.size() != 4 || (row[0] != "lease" && row[0] != "unlease")) {
            continue;
        }
        const auto time = ParseUtcTime(row[3]);
        if (!time) {
            continue;
        }
        if (row[0] == "lease") {
            leases[row[1]] = JournalLease{row[2], time->time_since_epoch().count()};
        } else if (const auto found = leases.find(row[1]);
                   found != leases.end() && found->second.Holder == row[2]) {
            leases.erase(found);
        }
    }
    return leases;
}

std::string CutLineEnding(const std::string& journal) {
    // Outside a quoted field every quote opens one, inside it closes it or, doubled, stands
    // for itself: so the count's parity says whether the text ends inside one.
    const std::string mark = std::string(kCutShortRow) + "\n";
    // Tested before the line end, because a text that stops inside a quoted field may itself end
    // in "\n" without ending its row. A cut between the two halves of a doubled quote leaves an
    // even count: the half that remains then closes the field, and a line end is enough.
    if (std::count(journal.begin(), journal.end(), '"') % 2 != 0) {
        return "\"\n" + mark;
    }
    return journal.empty() || journal.back() == '\n' ? "" : "\n" + mark;
}

std::optional<std::chrono::sys_seconds> ParseUtcTime(const std::string& text) {
    using namespace std::chrono;
    // IsSinceDate also takes shorter forms, so the length of 20 and the final "Z" pin it to the
    // full one. This must come before the Digits calls, which rely on the digits standing at their
    // fixed places.
    if (text.size() != 20 || text.back() != 'Z' || !IsSinceDate(text)) {
        return std::nullopt;
    }
    const year_month_day date{year{Digits(text, 0, 4)},
                              month{static_cast<unsigned>(Digits(text, 5, 2))},
                              day{static_cast<unsigned>(Digits(text, 8, 2))}};
    const int h = Digits(text, 11, 2);
    const int m = Digits(text, 14, 2);
    const int s = Digits(text, 17, 2);
    // The form alone does not make a real time: date.ok() turns down a day such as 2026-02-30, and
    // a seconds value of 60 is refused too.
    if (!date.ok() || h > 23 || m > 59 || s > 59) {
        return std::nullopt;
    }
    return sys_days{date} + hours{h} + minutes{m} + seconds{s};
}

JournalPool::JournalPool(const std::vector<PoolEvent>& events) {
    for (const PoolEvent& event : events) {
        Apply(event);
    }
}

// Feeds each event straight into Apply and ignores its result, so an event that does not fit the
// state so far is passed over and the replay goes on.
JournalPool JournalPool::Replay(const std::string& journal) {
    JournalPool pool({});
    ForEachPoolEvent(journal, [&pool](const PoolEvent& event) { pool.Apply(event); });
    return pool;
}

bool JournalPool::Apply(const PoolEvent& event) {
    const auto found = index_.find(event.Serial);
    if (event.Kind == PoolEventKind::Imported) {
        if (found != index_.end()) {
            return false;
        }
        // Both maps store the new row's position, so they must be filled before push_back makes
        // rows_ longer. Rows are never removed or reordered, which keeps the positions valid.
        index_.emplace(event.Serial, rows_.size());
        // emplace keeps the first serial entered for a MAC and refuses nothing. A clash has to be
        // found with HasMac before the import is applied.
        macs_.emplace(MacKey(event.Serial), rows_.size());
        PoolRow row;
        row.Entry.Serial = event.Serial;
        rows_.push_back(std::move(row));
        return true;
    }
    if (found == index_.end()) {
        return false;
    }
    PoolRow& row = rows_[found->second];
    // The state before the step is not looked at, so a step row always replaces the whole row and
    // counts as a change.
    if (event.After) {
        // The rules were applied when the row was written, under the journal's lock.
        row = *event.After;
        row.Entry.Serial = event.Serial;
        return true;
    }
    return ApplyEarlier(event, row);
}

// The rows of earlier versions by the rules those versions wrote them with; a held serial
// they leave is bound to no box by its BoxId.
bool JournalPool::ApplyEarlier(const PoolEvent& event, PoolRow& row) {
    PoolEntry& shown = row.Entry;
    const PoolState now = shown.State;
    const long long seconds = event.Time.time_since_epoch().count();
    const auto stamp = [&] { shown.Time = FormatUtcTime(event.Time); };
    // Leaves the box and reason alone, so a held serial claimed for a retry still shows the box it
    // went to.
    const auto take = [&](PoolState state) {
        shown.State = state;
        shown.Bench = event.Bench;
        shown.Operator = event.Operator;
        row.Claim = event.Claim;
        row.ClaimedAt = seconds;
        stamp();
    };
    switch (event.Kind) {
        case PoolEventKind::Reserved:
            if (now != PoolState::Free) {
                return false;
            }
            take(PoolState::Reserved);
            return true;
        case PoolEventKind::Claimed:
            if (now != PoolState::Held) {
                return false;
            }
            take(PoolState::Held);
            return true;
        case PoolEventKind::Sent:
            // The claim must be the one that took the serial: if it was reserved under claim A, a
            // "sent" row with claim B is ignored. The claim is kept afterwards, and only its time
            // is renewed.
            if ((now != PoolState::Reserved && now != PoolState::Held) ||
                row.Claim != event.Claim) {
                return false;
            }
            shown.State = PoolState::Sent;
            shown.Box = event.Box;
            shown.Reason.clear();
            row.ClaimedAt = seconds;
            stamp();
            return true;
        case PoolEventKind::Burnt:
            // Any other state may become burnt, retired included. The bench, operator and box stay
            // as they were.
            if (now == PoolState::Burnt) {
                return false;
            }
            shown.State = PoolState::Burnt;
            row.Claim.clear();
            stamp();
            return true;
        case PoolEventKind::Released:
            // Only a reservation goes back to free this way. Once the serial is marked sent, a
            // "released" row no longer has any effect.
            if (now != PoolState::Reserved) {
                return false;
            }
            shown.State = PoolState::Free;
            row.Claim.clear();
            stamp();
            return true;
        case PoolEventKind::Unclaimed:
            if (now != PoolState::Held || row.Claim.empty()) {
                return false;
            }
            // The time is not stamped, so the row still shows when the serial was last held or
            // claimed.
            row.Claim.clear();
            return true;
        case PoolEventKind::Held:
            if (now != PoolState::Reserved && now != PoolState::Sent && now != PoolState::Held) {
                return false;
            }
            shown.State = PoolState::Held;
            shown.Box = event.Box;
            shown.Reason = event.Reason;
            // Clearing the claim ends the failed burn's hold on the serial. It stays bound to the
            // box, and a later "claimed" row can take it.
            row.Claim.clear();
            stamp();
            return true;
        case PoolEventKind::Freed:
        case PoolEventKind::Retired:
            // Reserved serials are accepted here as well as sent and held ones.
            if (now != PoolState::Reserved && now != PoolState::Sent && now != PoolState::Held) {
                return false;
            }
            shown.State = event.Kind == PoolEventKind::Freed ? PoolState::Free : PoolState::Retired;
            shown.Reason = event.Reason;
            shown.Operator = event.Operator;
            row.Claim.clear();
            stamp();
            return true;
        // Apply deals with imports, and with steps that carry their row, before coming here. A
        // Stepped event without one changes nothing.
        case PoolEventKind::Imported:
        case PoolEventKind::Stepped:
            break;
    }
    return false;
}

// The serial is compared exactly with the one it was imported under, so it must be given in
// PoolKey's form. The result is a copy, not a view into the pool.
std::optional<PoolRow> JournalPool::RowOf(const std::string& serial) const {
    const auto found = index_.find(serial);
    if (found == index_.end()) {
        return std::nullopt;
    }
    return rows_[found->second];
}

std::optional<PoolState> JournalPool::StateOf(const std::string& serial) const {
    const auto found = index_.find(serial);
    if (found == index_.end()) {
        return std::nullopt;
    }
    return rows_[found->second].Entry.State;
}

// Takes a key as MacKey gives it. Entries are never removed, so the MAC of a burnt or retired
// serial still counts as taken.
bool JournalPool::HasMac(const std::string& macKey) const {
    return macs_.count(macKey) > 0;
}

std::vector<std::string> JournalPool::Expired(std::chrono::sys_seconds now) const {
    // The limit itself counts as expired: at 12:10:00, with a lifetime of ten minutes, a
    // reservation made at 12:00:00 is listed and one made at 12:00:01 is not. The serials are only
    // listed, and their state is left as it is.
    const long long oldest = (now - kReservationLifetime).time_since_epoch().count();
    std::vector<std::string> expired;
    for (const PoolRow& row : rows_) {
        if (row.Entry.State == PoolState::Reserved && row.ClaimedAt <= oldest) {
            expired.push_back(row.Entry.Serial);
        }
    }
    return expired;
}

// A serial that returns to free keeps its place in rows_, so it is found again before free serials
// imported after it.
std::optional<std::string> JournalPool::FirstFree() const {
    for (const PoolRow& row : rows_) {
        if (row.Entry.State == PoolState::Free) {
            return row.Entry.Serial;
        }
    }
    return std::nullopt;
}

std::vector<PoolEntry> JournalPool::Held() const {
    std::vector<PoolEntry> held;
    for (const PoolRow& row : rows_) {
        if (row.Entry.State == PoolState::Sent || row.Entry.State == PoolState::Held) {
            held.push_back(row.Entry);
        }
    }
    return held;
}

PoolCounts JournalPool::Counts() const {
    PoolCounts counts;
    for (const PoolRow& row : rows_) {
        AddCount(counts, row.Entry.State, 1);
    }
    return counts;
}

}  // namespace quenlor::ledger
