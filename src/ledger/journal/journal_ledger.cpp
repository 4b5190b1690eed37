#include "ledger/journal/journal_ledger.h"

#include <windows.h>

#include <map>

#include "ledger/ledger_text.h"

namespace quenlor::ledger {

namespace {

std::string SystemError(const std::string& what) {
    return what + " (Windows error " + std::to_string(GetLastError()) + ")";
}

// The journal opened and locked for the span of one read or one append: shared for reading,
// exclusive for appending, so a window and a CLI on one bench never interleave their lines.
class LockedJournal {
  public:
    LockedJournal(const std::string& path, bool forWriting) {
        handle_ = CreateFileA(path.c_str(), GENERIC_READ | (forWriting ? FILE_APPEND_DATA : 0),
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            throw LedgerError(SystemError("cannot open the journal"));
        }
        OVERLAPPED whole{};
        if (!LockFileEx(handle_, forWriting ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD, MAXDWORD,
                        &whole)) {
            const std::string error = SystemError("cannot lock the journal");
            CloseHandle(handle_);
            throw LedgerError(error);
        }
    }
    ~LockedJournal() {
        OVERLAPPED whole{};
        UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &whole);
        CloseHandle(handle_);
    }
    LockedJournal(const LockedJournal&) = delete;
    LockedJournal& operator=(const LockedJournal&) = delete;

    std::string ReadAll() {
        std::string bytes;
        LARGE_INTEGER start{};
        SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN);
        char buffer[65536];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(handle_, buffer, sizeof buffer, &got, nullptr)) {
                throw LedgerError(SystemError("cannot read the journal"));
            }
            if (got == 0) {
                return bytes;
            }
            bytes.append(buffer, got);
        }
    }

    // Appends and flushes to the disk before returning.
    void Append(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD wrote = 0;
            if (!WriteFile(handle_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                           &wrote, nullptr) ||
                wrote == 0) {
                throw LedgerError(SystemError("cannot write the journal"));
            }
            done += wrote;
        }
        if (!FlushFileBuffers(handle_)) {
            throw LedgerError(SystemError("cannot flush the journal"));
        }
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class JournalLedger final : public Ledger {
  public:
    explicit JournalLedger(std::string path) : path_(std::move(path)) {
        // Opening creates the file with its header, so a folder that cannot hold it is found
        // now rather than at the first burn.
        LockedJournal journal(path_, true);
        if (journal.ReadAll().empty()) {
            journal.Append(FormatRecordsCsv({}));
        }
    }

    void AddRecord(const LedgerRecord& record, PoolChange change) override {
        AddRecords({{record, change}});
    }

    // One append of all the lines.
    void AddRecords(const std::vector<RecordChange>& records) override {
        LockedJournal journal(path_, true);
        const std::string bytes = journal.ReadAll();
        std::string lines;
        for (const RecordChange& each : records) {
            lines += FormatRecordCsvLine(each.Record);
        }
        if (bytes.empty()) {
            lines = FormatRecordsCsv({}) + lines;
        } else if (bytes.back() != '\n') {
            lines = "\n" + lines;  // a line cut short by a crash stays a line of its own
        }
        journal.Append(lines);
    }

    PoolImport ImportSerials(const std::vector<std::string>&) override { NoPool(); }
    std::optional<std::string> ReserveNext() override { NoPool(); }
    std::vector<std::string> ReserveSeveral(int) override { NoPool(); }
    void MarkBurnt(const std::string&) override {}
    void Release(const std::string&) override {}
    int ExpireReservations() override { return 0; }
    PoolCounts Counts() override { NoPool(); }
    bool HasPool() const override { return false; }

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
    [[noreturn]] static void NoPool() {
        throw LedgerError("the Windows build keeps no serial pool; the Linux build does");
    }

    std::vector<LedgerRecord> Read() {
        LockedJournal journal(path_, false);
        return ParseRecordsCsv(journal.ReadAll());
    }

    std::string path_;
};

}  // namespace

std::unique_ptr<Ledger> OpenJournalLedger(const std::string& path, Clock) {
    return std::make_unique<JournalLedger>(path);
}

}  // namespace quenlor::ledger
