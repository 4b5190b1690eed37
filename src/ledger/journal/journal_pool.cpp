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
constexpr std::array<const char*, 10> kEventNames = {"imported", "reserved", "burnt", "released",
                                                     "sent",     "held",     "freed", "retired",
                                                     "claimed",  "unclaimed"};
constexpr std::size_t kShortRow = 5;
constexpr std::size_t kLongRow = 11;

bool ShortForm(PoolEventKind kind) {
    return kind == PoolEventKind::Imported || kind == PoolEventKind::Burnt ||
           kind == PoolEventKind::Released;
}

int ToPort(const std::string& text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > 100000) {
            return 0;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

int Digits(const std::string& text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string FormatPoolEventLine(const PoolEvent& event) {
    // Appended field by field: GCC 12 at -O3 takes a chain of "," + text for an overlapping
    // copy (-Wrestrict) and fails the Release build.
    std::vector<std::string> fields = {kPoolRow, kEventNames[static_cast<std::size_t>(event.Kind)],
                                       event.Serial, CsvQuote(event.Bench),
                                       FormatUtcTime(event.Time)};
    if (!ShortForm(event.Kind)) {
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
    line.back() = '\n';
    return line;
}

std::vector<PoolEvent> ParsePoolEvents(const std::string& journal) {
    std::vector<PoolEvent> events;
    for (const auto& row : ParseCsvRows(journal)) {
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
        PoolEvent event{static_cast<PoolEventKind>(kind - kEventNames.begin()), PoolKey(row[2]),
                        row[3], *time};
        if (row.size() == kLongRow) {
            event.Claim = row[5];
            event.Operator = row[6];
            event.Box = BoxRef{row[7], ToPort(row[8]), row[9]};
            event.Reason = row[10];
        } else if (!ShortForm(event.Kind)) {
            // A long event cut to five fields lost its claim: reading it would free nothing and
            // could mislead; the one event of the first version in that form is "reserved".
            if (event.Kind != PoolEventKind::Reserved) {
                continue;
            }
        }
        events.push_back(std::move(event));
    }
    return events;
}

std::string CutLineEnding(const std::string& journal) {
    // Outside a quoted field every quote opens one, inside it closes it or, doubled, stands
    // for itself: so the count's parity says whether the text ends inside one.
    if (std::count(journal.begin(), journal.end(), '"') % 2 != 0) {
        return "\"\n";
    }
    return journal.empty() || journal.back() == '\n' ? "" : "\n";
}

std::optional<std::chrono::sys_seconds> ParseUtcTime(const std::string& text) {
    using namespace std::chrono;
    if (text.size() != 20 || text.back() != 'Z' || !IsSinceDate(text)) {
        return std::nullopt;
    }
    const year_month_day date{year{Digits(text, 0, 4)},
                              month{static_cast<unsigned>(Digits(text, 5, 2))},
                              day{static_cast<unsigned>(Digits(text, 8, 2))}};
    const int h = Digits(text, 11, 2);
    const int m = Digits(text, 14, 2);
    const int s = Digits(text, 17, 2);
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

bool JournalPool::Apply(const PoolEvent& event) {
    const auto found = index_.find(event.Serial);
    if (event.Kind == PoolEventKind::Imported) {
        if (found != index_.end()) {
            return false;
        }
        index_.emplace(event.Serial, entries_.size());
        macs_.emplace(MacKey(event.Serial), entries_.size());
        Entry entry;
        entry.Shown.Serial = event.Serial;
        entries_.push_back(std::move(entry));
        return true;
    }
    if (found == index_.end()) {
        return false;
    }
    Entry& entry = entries_[found->second];
    PoolEntry& shown = entry.Shown;
    const PoolState now = shown.State;
    const auto stamp = [&] { shown.Time = FormatUtcTime(event.Time); };
    const auto take = [&](PoolState state) {
        shown.State = state;
        shown.Bench = event.Bench;
        shown.Operator = event.Operator;
        entry.Claim = event.Claim;
        entry.ClaimedAt = event.Time;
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
            if ((now != PoolState::Reserved && now != PoolState::Held) ||
                entry.Claim != event.Claim) {
                return false;
            }
            shown.State = PoolState::Sent;
            shown.Box = event.Box;
            shown.Reason.clear();
            entry.ClaimedAt = event.Time;
            stamp();
            return true;
        case PoolEventKind::Burnt:
            if (now == PoolState::Burnt) {
                return false;
            }
            shown.State = PoolState::Burnt;
            entry.Claim.clear();
            stamp();
            return true;
        case PoolEventKind::Released:
            if (now != PoolState::Reserved) {
                return false;
            }
            shown.State = PoolState::Free;
            entry.Claim.clear();
            stamp();
            return true;
        case PoolEventKind::Unclaimed:
            if (now != PoolState::Held || entry.Claim.empty()) {
                return false;
            }
            entry.Claim.clear();
            return true;
        case PoolEventKind::Held:
            if (now != PoolState::Reserved && now != PoolState::Sent && now != PoolState::Held) {
                return false;
            }
            shown.State = PoolState::Held;
            shown.Box = event.Box;
            shown.Reason = event.Reason;
            entry.Claim.clear();
            stamp();
            return true;
        case PoolEventKind::Freed:
        case PoolEventKind::Retired:
            if (now != PoolState::Reserved && now != PoolState::Sent && now != PoolState::Held) {
                return false;
            }
            shown.State = event.Kind == PoolEventKind::Freed ? PoolState::Free : PoolState::Retired;
            shown.Reason = event.Reason;
            shown.Operator = event.Operator;
            entry.Claim.clear();
            stamp();
            return true;
        case PoolEventKind::Imported:
            break;
    }
    return false;
}

std::optional<PoolEntry> JournalPool::EntryOf(const std::string& serial) const {
    const auto found = index_.find(serial);
    if (found == index_.end()) {
        return std::nullopt;
    }
    return entries_[found->second].Shown;
}

std::optional<PoolState> JournalPool::StateOf(const std::string& serial) const {
    const auto entry = EntryOf(serial);
    return entry ? std::optional<PoolState>(entry->State) : std::nullopt;
}

std::string JournalPool::ClaimOf(const std::string& serial) const {
    const auto found = index_.find(serial);
    return found == index_.end() ? std::string{} : entries_[found->second].Claim;
}

std::chrono::sys_seconds JournalPool::ClaimedAt(const std::string& serial) const {
    const auto found = index_.find(serial);
    return found == index_.end() ? std::chrono::sys_seconds{} : entries_[found->second].ClaimedAt;
}

bool JournalPool::HasMac(const std::string& macKey) const {
    return macs_.count(macKey) > 0;
}

std::vector<std::string> JournalPool::Expired(std::chrono::sys_seconds now) const {
    std::vector<std::string> expired;
    for (const Entry& entry : entries_) {
        if (entry.Shown.State == PoolState::Reserved &&
            entry.ClaimedAt <= now - kReservationLifetime) {
            expired.push_back(entry.Shown.Serial);
        }
    }
    return expired;
}

std::optional<std::string> JournalPool::FirstFree() const {
    for (const Entry& entry : entries_) {
        if (entry.Shown.State == PoolState::Free) {
            return entry.Shown.Serial;
        }
    }
    return std::nullopt;
}

std::vector<PoolEntry> JournalPool::Held() const {
    std::vector<PoolEntry> held;
    for (const Entry& entry : entries_) {
        if (entry.Shown.State == PoolState::Sent || entry.Shown.State == PoolState::Held) {
            held.push_back(entry.Shown);
        }
    }
    return held;
}

PoolCounts JournalPool::Counts() const {
    PoolCounts counts;
    for (const Entry& entry : entries_) {
        AddCount(counts, entry.Shown.State, 1);
    }
    return counts;
}

}  // namespace quenlor::ledger
