#include "ledger/journal/journal_pool.h"

#include <algorithm>
#include <array>

#include "burn/serial_rules.h"
#include "ledger/ledger_text.h"
#include "report/report_fields.h"

namespace quenlor::ledger {

namespace {

constexpr const char* kPoolRow = "pool";
constexpr std::array<const char*, 4> kEventNames = {"imported", "reserved", "burnt", "released"};

int Digits(const std::string& text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string FormatPoolEventLine(const PoolEvent& event) {
    return std::string(kPoolRow) + "," + kEventNames[static_cast<std::size_t>(event.Kind)] + "," +
           event.Serial + "," + CsvQuote(event.Bench) + "," + FormatUtcTime(event.Time) + "\n";
}

std::vector<PoolEvent> ParsePoolEvents(const std::string& journal) {
    std::vector<PoolEvent> events;
    for (const auto& row : ParseCsvRows(journal)) {
        if (row.size() != 5 || row[0] != kPoolRow) {
            continue;
        }
        const auto kind = std::find_if(kEventNames.begin(), kEventNames.end(),
                                       [&](const char* name) { return row[1] == name; });
        // The time comes last and is checked whole: a row cut within it is no event.
        const auto time = ParseUtcTime(row[4]);
        if (kind == kEventNames.end() || !time || row[2].size() != kSerialLength ||
            !IsHexSerial(row[2])) {
            continue;
        }
        events.push_back({static_cast<PoolEventKind>(kind - kEventNames.begin()), PoolKey(row[2]),
                          row[3], *time});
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
        entries_.push_back({event.Serial, State::Free, {}});
        return true;
    }
    if (found == index_.end()) {
        return false;
    }
    Entry& entry = entries_[found->second];
    switch (event.Kind) {
        case PoolEventKind::Reserved:
            if (entry.Now != State::Free) {
                return false;
            }
            entry.Now = State::Reserved;
            entry.ReservedAt = event.Time;
            return true;
        case PoolEventKind::Burnt:
            if (entry.Now == State::Burnt) {
                return false;
            }
            entry.Now = State::Burnt;
            return true;
        case PoolEventKind::Released:
            if (entry.Now != State::Reserved) {
                return false;
            }
            entry.Now = State::Free;
            return true;
        case PoolEventKind::Imported:
            break;
    }
    return false;
}

std::optional<JournalPool::State> JournalPool::StateOf(const std::string& serial) const {
    const auto found = index_.find(serial);
    if (found == index_.end()) {
        return std::nullopt;
    }
    return entries_[found->second].Now;
}

std::vector<std::string> JournalPool::Expired(std::chrono::sys_seconds now) const {
    std::vector<std::string> expired;
    for (const Entry& entry : entries_) {
        if (entry.Now == State::Reserved && entry.ReservedAt <= now - kReservationLifetime) {
            expired.push_back(entry.Serial);
        }
    }
    return expired;
}

std::optional<std::string> JournalPool::FirstFree() const {
    for (const Entry& entry : entries_) {
        if (entry.Now == State::Free) {
            return entry.Serial;
        }
    }
    return std::nullopt;
}

PoolCounts JournalPool::Counts() const {
    PoolCounts counts;
    for (const Entry& entry : entries_) {
        (entry.Now == State::Free       ? counts.Free
         : entry.Now == State::Reserved ? counts.Reserved
                                        : counts.Burnt) += 1;
    }
    return counts;
}

}  // namespace quenlor::ledger
