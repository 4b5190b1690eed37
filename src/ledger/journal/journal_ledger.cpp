#include "ledger/journal/journal_ledger.h"

#include <map>

#include "ledger/host_name.h"
#include "ledger/journal/journal_pool.h"
#include "ledger/ledger_text.h"
#include "ledger/record_fields.h"
#include "ledger/store_clock.h"
#include "settings/locked_file.h"

namespace quenlor::ledger {

namespace {

// The journal locked for the span of one read or one change: shared for reading, exclusive
// for changing, so a window and CLIs on one bench never interleave their lines and no two of
// them reserve from the same replay.
class Journal {
  public:
    Journal(const std::string& path, LockedFile::Mode mode) : file_(path, mode) {
        if (!file_.Locked() || !file_.ReadAll(bytes_)) {
            throw LedgerError(file_.Failure());
        }
    }

    const std::string& Bytes() const { return bytes_; }

    // Appends whole lines in one write, after the header when the file is new and after a line
    // end closing a line that a crash cut short; on the disk when this returns. A new file
    // gets its header even when there are no lines.
    void Append(const std::string& lines) {
        if (lines.empty() && !bytes_.empty()) {
            return;
        }
        const std::string head = bytes_.empty() ? FormatRecordsCsv({}) : CutLineEnding(bytes_);
        if (!file_.Append(head + lines)) {
            throw LedgerError(file_.Failure());
        }
        bytes_ += head + lines;
    }

  private:
    LockedFile file_;
    std::string bytes_;
};

class JournalLedger final : public Ledger {
  public:
    JournalLedger(std::string path, Clock clock)
        : path_(std::move(path)), clock_(std::move(clock)), claim_(NewClaimToken()) {
        bench_ = HostName();
        // Opening creates the file with its header, so a folder that cannot hold it is found
        // now rather than at the first burn.
        Journal journal(path_, LockedFile::Mode::Exclusive);
        journal.Append("");
    }

    void AddRecords(const std::vector<RecordChange>& records) override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        // The records and their serials' changes go to the disk in one write: a crash keeps
        // them all or, should it cut the write, whole records before the pool rows they carry.
        std::string lines;
        std::string poolLines;
        std::optional<JournalPool> pool;
        const auto now = Now();
        for (const RecordChange& each : records) {
            lines += FormatRecordCsvLine(each.Record);
            if (each.Change == PoolChange::None) {
                continue;
            }
            if (!pool) {
                pool.emplace(ParsePoolEvents(journal.Bytes()));
            }
            const std::string serial = PoolKey(each.Record.Serial);
            PoolEvent event = Event(PoolEventKind::Burnt, serial, now);
            event.Box = BoxRef{each.Record.Address, each.Record.Port, each.Record.Model};
            event.Reason = each.Record.Detail;
            switch (each.Change) {
                case PoolChange::MarkBurnt:
                case PoolChange::None:
                    break;
                case PoolChange::Release:
                    if (pool->ClaimOf(serial) != claim_) {
                        continue;  // another bench's now
                    }
                    event.Kind = pool->StateOf(serial) == PoolState::Held ? PoolEventKind::Unclaimed
                                                                          : PoolEventKind::Released;
                    break;
                case PoolChange::Hold:
                    event.Kind = PoolEventKind::Held;
                    break;
                case PoolChange::FreeSent:
                    event.Kind = PoolEventKind::Freed;
                    break;
            }
            if (pool->Apply(event)) {
                poolLines += FormatPoolEventLine(event);
            }
        }
        journal.Append(lines + poolLines);
    }

    PoolImport ImportSerials(const std::vector<std::string>& serials) override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        JournalPool pool(ParsePoolEvents(journal.Bytes()));
        PoolImport counts;
        std::string lines;
        const auto now = Now();
        for (const std::string& serial : serials) {
            const std::string key = PoolKey(serial);
            if (pool.StateOf(key)) {
                ++counts.Already;
            } else if (pool.HasMac(MacKey(key))) {
                ++counts.MacClash;
            } else {
                const PoolEvent event{PoolEventKind::Imported, key, "", now};
                pool.Apply(event);
                lines += FormatPoolEventLine(event);
                ++counts.Added;
            }
        }
        journal.Append(lines);
        return counts;
    }

    std::vector<std::string> ReserveSeveral(int count) override {
        // The exclusive lock spans the replay and the append, so no other process reserves
        // from the same state.
        Journal journal(path_, LockedFile::Mode::Exclusive);
        JournalPool pool(ParsePoolEvents(journal.Bytes()));
        const auto now = Now();
        std::string lines = ExpireIn(pool, now, nullptr);
        std::vector<std::string> serials;
        while (static_cast<int>(serials.size()) < count) {
            std::optional<std::string> serial = pool.FirstFree();
            if (!serial) {
                break;
            }
            const PoolEvent taken = Event(PoolEventKind::Reserved, *serial, now);
            pool.Apply(taken);
            lines += FormatPoolEventLine(taken);
            serials.push_back(*serial);
        }
        journal.Append(lines);
        return serials;
    }

    std::optional<std::string> ReserveHeld(const std::string& address, int port) override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        JournalPool pool(ParsePoolEvents(journal.Bytes()));
        const auto now = Now();
        for (const PoolEntry& entry : pool.Held()) {
            if (entry.Box.Address != address || entry.Box.Port != port) {
                continue;
            }
            const bool stale = pool.ClaimedAt(entry.Serial) <= now - kReservationLifetime;
            std::string lines;
            if (entry.State == PoolState::Sent) {
                // A sent serial whose burn went quiet for a lifetime died with its process.
                if (!stale) {
                    continue;
                }
                PoolEvent held = Event(PoolEventKind::Held, entry.Serial, now);
                held.Box = entry.Box;
                held.Reason = "烧写中断";
                pool.Apply(held);
                lines += FormatPoolEventLine(held);
            } else if (!pool.ClaimOf(entry.Serial).empty() && !stale) {
                continue;
            }
            const PoolEvent claimed = Event(PoolEventKind::Claimed, entry.Serial, now);
            pool.Apply(claimed);
            journal.Append(lines + FormatPoolEventLine(claimed));
            return entry.Serial;
        }
        return std::nullopt;
    }

    SerialClaim ClaimSerial(const std::string& serial, const BoxRef& box) override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        JournalPool pool(ParsePoolEvents(journal.Bytes()));
        const auto now = Now();
        std::string lines = ExpireIn(pool, now, nullptr);
        const std::string key = PoolKey(serial);
        SerialClaim claim;
        const std::optional<PoolEntry> entry = pool.EntryOf(key);
        if (entry) {
            claim.Holder = *entry;
            const bool mine = entry->Box.Address == box.Address && entry->Box.Port == box.Port;
            const bool unclaimed =
                pool.ClaimOf(key).empty() || pool.ClaimedAt(key) <= now - kReservationLifetime;
            claim.Outcome = ClaimOutcome(entry->State, mine, unclaimed);
            if (claim.Outcome == SerialClaim::Result::Claimed) {
                const PoolEvent taken =
                    Event(entry->State == PoolState::Free ? PoolEventKind::Reserved
                                                          : PoolEventKind::Claimed,
                          key, now);
                pool.Apply(taken);
                lines += FormatPoolEventLine(taken);
            }
        }
        journal.Append(lines);
        return claim;
    }

    bool MarkSent(const std::string& serial, const BoxRef& box) override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        JournalPool pool(ParsePoolEvents(journal.Bytes()));
        const std::string key = PoolKey(serial);
        // Not a pool serial, or one burnt before whose reuse the operator allowed: nothing to
        // mark, nobody else's to take.
        if (!pool.StateOf(key) || pool.StateOf(key) == PoolState::Burnt) {
            return true;
        }
        const auto now = Now();
        // Still this ledger's, and not aged past the lifetime: one that aged may have been
        // taken by another bench already, or will be at its next take.
        if (pool.ClaimOf(key) != claim_ || pool.ClaimedAt(key) <= now - kReservationLifetime) {
            return false;
        }
        PoolEvent sent = Event(PoolEventKind::Sent, key, now);
        sent.Box = box;
        if (!pool.Apply(sent)) {
            return false;
        }
        journal.Append(FormatPoolEventLine(sent));
        return true;
    }

    void MarkBurnt(const std::string& serial) override {
        AddPoolChange(serial, PoolChange::MarkBurnt);
    }
    void Release(const std::string& serial) override { AddPoolChange(serial, PoolChange::Release); }

    int ExpireReservations() override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        JournalPool pool(ParsePoolEvents(journal.Bytes()));
        int expired = 0;
        journal.Append(ExpireIn(pool, Now(), &expired));
        return expired;
    }

    PoolCounts Counts() override {
        Journal journal(path_, LockedFile::Mode::Shared);
        return JournalPool(ParsePoolEvents(journal.Bytes())).Counts();
    }

    std::vector<PoolEntry> Held() override {
        Journal journal(path_, LockedFile::Mode::Shared);
        return JournalPool(ParsePoolEvents(journal.Bytes())).Held();
    }

    bool ReleaseHeld(const std::string& serial, const std::string& reason) override {
        return OperatorsWord(serial, PoolEventKind::Freed, reason);
    }
    bool Retire(const std::string& serial, const std::string& reason) override {
        return OperatorsWord(serial, PoolEventKind::Retired, reason);
    }

    std::optional<LedgerRecord> FindSucceeded(const std::string& serial) override {
        const std::string key = PoolKey(serial);
        std::optional<LedgerRecord> found;
        for (LedgerRecord& r : Read()) {
            if (r.Outcome == kOutcomeSucceeded && PoolKey(r.Serial) == key) {
                found = std::move(r);
            }
        }
        return found;
    }

    std::vector<LedgerRecord> RecordsSince(const std::string& since) override {
        std::vector<LedgerRecord> records;
        for (LedgerRecord& r : Read()) {
            if (r.Time >= since) {
                records.push_back(std::move(r));
            }
        }
        return records;
    }

    std::vector<SerialMark> Marks(const std::vector<std::string>& serials) override {
        std::map<std::string, SerialMark> known;
        for (const LedgerRecord& r : Read()) {
            if (r.Outcome == kOutcomeInvalidSerial) {
                continue;
            }
            SerialMark& mark =
                known.try_emplace(PoolKey(r.Serial), SerialMark::Failed).first->second;
            if (r.Outcome == kOutcomeSucceeded) {
                mark = SerialMark::Burnt;
            }
        }
        std::vector<SerialMark> marks;
        for (const std::string& serial : serials) {
            const auto it = known.find(PoolKey(serial));
            marks.push_back(it == known.end() ? SerialMark::Unused : it->second);
        }
        return marks;
    }

    std::vector<std::optional<PoolState>> PoolStates(
        const std::vector<std::string>& serials) override {
        Journal journal(path_, LockedFile::Mode::Shared);
        const JournalPool pool(ParsePoolEvents(journal.Bytes()));
        std::vector<std::optional<PoolState>> states;
        for (const std::string& serial : serials) {
            states.push_back(pool.StateOf(PoolKey(serial)));
        }
        return states;
    }

  private:
    std::chrono::sys_seconds Now() const {
        if (clock_) {
            return std::chrono::floor<std::chrono::seconds>(clock_());
        }
        return std::chrono::sys_seconds(std::chrono::seconds(StoreSeconds(path_)));
    }

    PoolEvent Event(PoolEventKind kind, const std::string& serial,
                    std::chrono::sys_seconds now) const {
        PoolEvent event{kind, serial, bench_, now};
        event.Claim = claim_;
        event.Operator = operator_;
        return event;
    }

    void AddPoolChange(const std::string& serial, PoolChange change) {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        JournalPool pool(ParsePoolEvents(journal.Bytes()));
        const std::string key = PoolKey(serial);
        PoolEvent event = Event(PoolEventKind::Burnt, key, Now());
        if (change == PoolChange::Release) {
            if (pool.ClaimOf(key) != claim_) {
                return;
            }
            event.Kind = pool.StateOf(key) == PoolState::Held ? PoolEventKind::Unclaimed
                                                              : PoolEventKind::Released;
        }
        if (pool.Apply(event)) {
            journal.Append(FormatPoolEventLine(event));
        }
    }

    bool OperatorsWord(const std::string& serial, PoolEventKind kind, const std::string& reason) {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        JournalPool pool(ParsePoolEvents(journal.Bytes()));
        const std::string key = PoolKey(serial);
        const std::optional<PoolEntry> entry = pool.EntryOf(key);
        if (!entry || (entry->State != PoolState::Held && entry->State != PoolState::Sent)) {
            return false;
        }
        PoolEvent event = Event(kind, key, Now());
        event.Box = entry->Box;
        event.Reason = reason;
        pool.Apply(event);
        journal.Append(FormatPoolEventLine(event));
        return true;
    }

    // The rows returning expired reservations to free, applied to `pool`.
    static std::string ExpireIn(JournalPool& pool, std::chrono::sys_seconds now, int* count) {
        std::string lines;
        for (const std::string& serial : pool.Expired(now)) {
            const PoolEvent back{PoolEventKind::Released, serial, "", now};
            pool.Apply(back);
            lines += FormatPoolEventLine(back);
            if (count != nullptr) {
                ++*count;
            }
        }
        return lines;
    }

    std::vector<LedgerRecord> Read() {
        Journal journal(path_, LockedFile::Mode::Shared);
        return ParseRecordsCsv(journal.Bytes());
    }

    std::string path_;
    Clock clock_;
    std::string claim_;
};

}  // namespace

std::unique_ptr<Ledger> OpenJournalLedger(const std::string& path, Clock clock) {
    return std::make_unique<JournalLedger>(path, std::move(clock));
}

}  // namespace quenlor::ledger
