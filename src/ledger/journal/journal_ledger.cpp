#include "ledger/journal/journal_ledger.h"

#include <map>

#include "ledger/host_name.h"
#include "ledger/journal/journal_pool.h"
#include "ledger/ledger_text.h"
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
        : path_(std::move(path)), clock_(std::move(clock)), bench_(HostName()) {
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
        for (const RecordChange& each : records) {
            lines += FormatRecordCsvLine(each.Record);
            if (each.Change == PoolChange::None) {
                continue;
            }
            if (!pool) {
                pool.emplace(ParsePoolEvents(journal.Bytes()));
            }
            const PoolEvent event{each.Change == PoolChange::MarkBurnt ? PoolEventKind::Burnt
                                                                       : PoolEventKind::Released,
                                  PoolKey(each.Record.Serial), "", Now()};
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
        for (const std::string& serial : serials) {
            const PoolEvent event{PoolEventKind::Imported, PoolKey(serial), "", Now()};
            if (pool.Apply(event)) {
                ++counts.Added;
                lines += FormatPoolEventLine(event);
            } else {
                ++counts.Already;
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
            const PoolEvent taken{PoolEventKind::Reserved, *serial, bench_, now};
            pool.Apply(taken);
            lines += FormatPoolEventLine(taken);
            serials.push_back(*serial);
        }
        journal.Append(lines);
        return serials;
    }

    void MarkBurnt(const std::string& serial) override { Change(PoolEventKind::Burnt, serial); }
    void Release(const std::string& serial) override { Change(PoolEventKind::Released, serial); }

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

  private:
    std::chrono::sys_seconds Now() const {
        return std::chrono::floor<std::chrono::seconds>(clock_ ? clock_()
                                                               : std::chrono::system_clock::now());
    }

    void Change(PoolEventKind kind, const std::string& serial) {
        Journal journal(path_, LockedFile::Mode::Exclusive);
        JournalPool pool(ParsePoolEvents(journal.Bytes()));
        const PoolEvent event{kind, PoolKey(serial), "", Now()};
        if (pool.Apply(event)) {
            journal.Append(FormatPoolEventLine(event));
        }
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
    std::string bench_;
};

}  // namespace

std::unique_ptr<Ledger> OpenJournalLedger(const std::string& path, Clock clock) {
    return std::make_unique<JournalLedger>(path, std::move(clock));
}

}  // namespace quenlor::ledger
