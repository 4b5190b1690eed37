#include "ledger/journal/journal_ledger.h"

#include <map>

#include "ledger/host_name.h"
#include "ledger/journal/journal_pool.h"
#include "ledger/ledger_text.h"
#include "ledger/pool_rules.h"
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

// The pool as the journal's rows leave it, with the rows a change adds to it.
struct PoolChanges {
    explicit PoolChanges(const Journal& journal) : Pool(JournalPool::Replay(journal.Bytes())) {}

    JournalPool Pool;
    std::string Lines;

    // The pool's rules applied to the serial's row: its row written when the step is allowed.
    bool Step(const std::string& serial, PoolStep step, const StepContext& context) {
        const std::optional<PoolRow> row = Pool.RowOf(serial);
        if (!row) {
            return false;
        }
        const std::optional<StepResult> result = ApplyStep(*row, step, context);
        if (!result) {
            return false;
        }
        const PoolEvent event = SteppedEvent(*result);
        Pool.Apply(event);
        Lines += FormatPoolEventLine(event);
        return true;
    }

    // Reservations that aged, never sent, back to free; how many.
    int Expire(const StepContext& context) {
        int expired = 0;
        const auto now = std::chrono::sys_seconds(std::chrono::seconds(context.Now));
        for (const std::string& serial : Pool.Expired(now)) {
            expired += Step(serial, PoolStep::Expire, context) ? 1 : 0;
        }
        return expired;
    }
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
        std::optional<PoolChanges> pool;
        const long long now = Now();
        for (const RecordChange& each : records) {
            const LedgerRecord& r = each.Record;
            lines += FormatRecordCsvLine(r);
            if (each.Change == PoolChange::None) {
                continue;
            }
            if (!pool) {
                pool.emplace(journal);
            }
            pool->Step(PoolKey(r.Serial), StepForChange(each.Change),
                       Context(now, BoxRef{r.Address, r.Port, r.Model, r.BoxId}, r.Detail));
        }
        journal.Append(lines + (pool ? pool->Lines : std::string{}));
    }

    PoolImport ImportSerials(const std::vector<std::string>& serials) override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        JournalPool pool = JournalPool::Replay(journal.Bytes());
        PoolImport counts;
        std::string lines;
        const auto now = std::chrono::sys_seconds(std::chrono::seconds(Now()));
        for (const std::string& serial : serials) {
            const std::string key = PoolKey(serial);
            if (!IsUsableMac(MacKey(key))) {
                ++counts.BadMac;
            } else if (pool.StateOf(key)) {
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
        PoolChanges pool(journal);
        const StepContext context = Context(Now());
        pool.Expire(context);
        std::vector<std::string> serials;
        while (static_cast<int>(serials.size()) < count) {
            const std::optional<std::string> serial = pool.Pool.FirstFree();
            if (!serial || !pool.Step(*serial, PoolStep::Reserve, context)) {
                break;
            }
            serials.push_back(*serial);
        }
        journal.Append(pool.Lines);
        return serials;
    }

    std::optional<std::string> ReserveHeld(const BoxRef& box) override {
        if (box.BoxId.empty()) {
            return std::nullopt;
        }
        Journal journal(path_, LockedFile::Mode::Exclusive);
        PoolChanges pool(journal);
        const StepContext context = Context(Now(), box);
        std::optional<std::string> taken;
        for (const PoolEntry& entry : pool.Pool.Held()) {
            if (entry.Box.BoxId == box.BoxId &&
                pool.Step(entry.Serial, PoolStep::ReserveHeld, context)) {
                taken = entry.Serial;
                break;
            }
        }
        journal.Append(pool.Lines);
        return taken;
    }

    SerialClaim ClaimSerial(const std::string& serial, const BoxRef& box) override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        PoolChanges pool(journal);
        const StepContext context = Context(Now(), box);
        pool.Expire(context);
        const std::string key = PoolKey(serial);
        SerialClaim claim;
        if (const std::optional<PoolRow> row = pool.Pool.RowOf(key)) {
            claim.Holder = row->Entry;
            claim.Outcome = pool.Step(key, PoolStep::Claim, context)
                                ? SerialClaim::Result::Claimed
                                : ClaimRefusal(row->Entry.State);
        }
        journal.Append(pool.Lines);
        return claim;
    }

    bool MarkSent(const std::string& serial, const BoxRef& box) override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        PoolChanges pool(journal);
        const std::string key = PoolKey(serial);
        // Not a pool serial: the operator's own, nobody else's to take.
        if (!pool.Pool.StateOf(key)) {
            return true;
        }
        const bool sent = pool.Step(key, PoolStep::MarkSent, Context(Now(), box));
        journal.Append(pool.Lines);
        return sent;
    }

    void MarkBurnt(const std::string& serial) override {
        StepAlone(serial, PoolStep::MarkBurnt, "");
    }
    void Release(const std::string& serial) override { StepAlone(serial, PoolStep::Release, ""); }

    int ExpireReservations() override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        PoolChanges pool(journal);
        const int expired = pool.Expire(Context(Now()));
        journal.Append(pool.Lines);
        return expired;
    }

    PoolCounts Counts() override { return ReadPool().Counts(); }

    std::vector<PoolEntry> Held() override { return ReadPool().Held(); }

    bool ReleaseHeld(const std::string& serial, const std::string& reason) override {
        return StepAlone(serial, PoolStep::ReleaseHeld, reason);
    }
    bool Retire(const std::string& serial, const std::string& reason) override {
        return StepAlone(serial, PoolStep::Retire, reason);
    }

    bool TakeLease(const std::string& key) override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        const long long now = Now();
        const auto leases = ParseLeases(journal.Bytes());
        const auto held = leases.find(key);
        if (held != leases.end() &&
            !LeaseTakable(held->second.Holder, held->second.TakenAt, claim_, now)) {
            return false;
        }
        journal.Append(FormatLeaseLine(true, key, claim_, Seconds(now)));
        return true;
    }

    void DropLease(const std::string& key) override {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        const auto leases = ParseLeases(journal.Bytes());
        const auto held = leases.find(key);
        if (held != leases.end() && held->second.Holder == claim_) {
            journal.Append(FormatLeaseLine(false, key, claim_, Seconds(Now())));
        }
    }

    std::vector<std::optional<PoolEntry>> PoolEntries(
        const std::vector<std::string>& serials) override {
        const JournalPool pool = ReadPool();
        std::vector<std::optional<PoolEntry>> entries;
        for (const std::string& serial : serials) {
            const std::optional<PoolRow> row = pool.RowOf(PoolKey(serial));
            entries.push_back(row ? std::optional<PoolEntry>(row->Entry) : std::nullopt);
        }
        return entries;
    }

    std::vector<PoolEventEntry> PoolEvents(const std::string& serial) override {
        Journal journal(path_, LockedFile::Mode::Shared);
        const std::string key = PoolKey(serial);
        std::vector<PoolEventEntry> events;
        ForEachPoolEvent(journal.Bytes(), [&](const PoolEvent& event) {
            std::optional<PoolEventEntry> entry = EventEntry(event);
            if (event.Serial == key && entry) {
                events.push_back(std::move(*entry));
            }
        });
        return events;
    }

    std::optional<LedgerRecord> FindSucceeded(const std::string& serial) override {
        const std::string key = PoolKey(serial);
        return LatestSucceeded([&](const LedgerRecord& r) { return PoolKey(r.Serial) == key; });
    }

    std::optional<LedgerRecord> FindSucceededForBox(const std::string& boxId) override {
        if (boxId.empty()) {
            return std::nullopt;
        }
        return LatestSucceeded([&](const LedgerRecord& r) { return r.BoxId == boxId; });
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

  private:
    long long Now() const { return clock_ ? UnixSeconds(clock_) : StoreSeconds(path_); }

    static std::chrono::sys_seconds Seconds(long long seconds) {
        return std::chrono::sys_seconds(std::chrono::seconds(seconds));
    }

    StepContext Context(long long now, const BoxRef& box = {},
                        const std::string& reason = {}) const {
        return StepContext{claim_, bench_, operator_, box, now, reason};
    }

    // One step on one serial, under the journal's lock.
    bool StepAlone(const std::string& serial, PoolStep step, const std::string& reason) {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        PoolChanges pool(journal);
        const bool done = pool.Step(PoolKey(serial), step, Context(Now(), {}, reason));
        journal.Append(pool.Lines);
        return done;
    }

    JournalPool ReadPool() {
        Journal journal(path_, LockedFile::Mode::Shared);
        return JournalPool::Replay(journal.Bytes());
    }

    template <typename Match>
    std::optional<LedgerRecord> LatestSucceeded(Match&& match) {
        std::optional<LedgerRecord> found;
        for (LedgerRecord& r : Read()) {
            if (r.Outcome == kOutcomeSucceeded && match(r)) {
                found = std::move(r);
            }
        }
        return found;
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
