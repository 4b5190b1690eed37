#include "ledger/sqlite/sqlite_ledger.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <thread>

namespace quenlor::ledger {

namespace {

constexpr int kSchemaVersion = 1;
// A window and a command-line tool may write at once; a writer waits this long for the other.
constexpr int kBusyTimeoutMs = 10000;

// Records are append-only: the triggers refuse any change or removal, whoever asks.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS pool (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  serial TEXT NOT NULL UNIQUE,
  state TEXT NOT NULL DEFAULT 'free' CHECK (state IN ('free', 'reserved', 'burnt')),
  reserved_at INTEGER);
CREATE INDEX IF NOT EXISTS pool_by_state ON pool (state, id);
CREATE TABLE IF NOT EXISTS records (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  time TEXT NOT NULL, bench TEXT NOT NULL, address TEXT NOT NULL, port INTEGER NOT NULL,
  model TEXT NOT NULL, recipe INTEGER NOT NULL, serial TEXT NOT NULL, serial_key TEXT NOT NULL,
  mac TEXT NOT NULL, outcome TEXT NOT NULL, verification TEXT NOT NULL, detail TEXT NOT NULL,
  reuse INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS records_by_serial ON records (serial_key, outcome);
CREATE INDEX IF NOT EXISTS records_by_time ON records (time);
CREATE TRIGGER IF NOT EXISTS records_no_update BEFORE UPDATE ON records
  BEGIN SELECT RAISE(ABORT, 'burn records are never changed'); END;
CREATE TRIGGER IF NOT EXISTS records_no_delete BEFORE DELETE ON records
  BEGIN SELECT RAISE(ABORT, 'burn records are never deleted'); END;
)sql";

constexpr const char* kRecordColumns =
    "time, bench, address, port, model, recipe, serial, mac, outcome, verification, detail, reuse";

LedgerRecord ReadRecord(SQLite::Statement& query) {
    LedgerRecord r;
    r.Time = query.getColumn(0).getString();
    r.Bench = query.getColumn(1).getString();
    r.Address = query.getColumn(2).getString();
    r.Port = query.getColumn(3).getInt();
    r.Model = query.getColumn(4).getString();
    r.Recipe = query.getColumn(5).getInt();
    r.Serial = query.getColumn(6).getString();
    r.Mac = query.getColumn(7).getString();
    r.Outcome = query.getColumn(8).getString();
    r.Verification = query.getColumn(9).getString();
    r.Detail = query.getColumn(10).getString();
    r.Reuse = query.getColumn(11).getInt() != 0;
    return r;
}

class SqliteLedger final : public Ledger {
  public:
    SqliteLedger(const std::string& path, Clock clock)
        : db_(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs),
          clock_(std::move(clock)) {
        SetWriteAheadLog();
        // A record that reached the ledger stays there through a power cut.
        db_.exec("PRAGMA synchronous=FULL");
        SQLite::Transaction create(db_, SQLite::TransactionBehavior::IMMEDIATE);
        db_.exec(kSchema);
        SQLite::Statement version(db_, "SELECT value FROM meta WHERE key = 'schema_version'");
        if (!version.executeStep()) {
            db_.exec("INSERT INTO meta VALUES ('schema_version', '" +
                     std::to_string(kSchemaVersion) + "')");
        } else if (version.getColumn(0).getInt() != kSchemaVersion) {
            throw LedgerError("schema version " + version.getColumn(0).getString() +
                              ", this program knows " + std::to_string(kSchemaVersion));
        }
        version.reset();
        create.commit();
    }

    void AddRecords(const std::vector<RecordChange>& records) override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        for (const RecordChange& each : records) {
            Insert(each.Record, each.Change);
        }
        transaction.commit();
    }

    PoolImport ImportSerials(const std::vector<std::string>& serials) override {
        PoolImport counts;
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement insert(db_, "INSERT OR IGNORE INTO pool (serial) VALUES (?)");
        for (const std::string& serial : serials) {
            insert.bind(1, PoolKey(serial));
            (insert.exec() > 0 ? counts.Added : counts.Already) += 1;
            insert.reset();
        }
        transaction.commit();
        return counts;
    }

    std::vector<std::string> ReserveSeveral(int count) override {
        // Immediate: the write lock is taken before the read, so two processes cannot both
        // read the same first free rows.
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const long long now = Now();
        Expire(now);
        SQLite::Statement take(db_,
                               "UPDATE pool SET state = 'reserved', reserved_at = ? WHERE id IN "
                               "(SELECT id FROM pool WHERE state = 'free' ORDER BY id LIMIT ?) "
                               "RETURNING id, serial");
        take.bind(1, static_cast<int64_t>(now));
        take.bind(2, count);
        std::vector<std::pair<long long, std::string>> rows;
        while (take.executeStep()) {
            rows.emplace_back(take.getColumn(0).getInt64(), take.getColumn(1).getString());
        }
        take.reset();
        transaction.commit();
        return InIdOrder(std::move(rows));
    }

    void MarkBurnt(const std::string& serial) override {
        SQLite::Statement mark(
            db_, "UPDATE pool SET state = 'burnt', reserved_at = NULL WHERE serial = ?");
        mark.bind(1, PoolKey(serial));
        mark.exec();
    }

    void Release(const std::string& serial) override {
        SQLite::Statement release(db_,
                                  "UPDATE pool SET state = 'free', reserved_at = NULL "
                                  "WHERE serial = ? AND state = 'reserved'");
        release.bind(1, PoolKey(serial));
        release.exec();
    }

    int ExpireReservations() override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const int expired = Expire(Now());
        transaction.commit();
        return expired;
    }

    PoolCounts Counts() override {
        SQLite::Statement count(db_, "SELECT state, COUNT(*) FROM pool GROUP BY state");
        PoolCounts counts;
        while (count.executeStep()) {
            const std::string state = count.getColumn(0).getString();
            const long long n = count.getColumn(1).getInt64();
            (state == "free"       ? counts.Free
             : state == "reserved" ? counts.Reserved
                                   : counts.Burnt) = n;
        }
        return counts;
    }

    std::optional<LedgerRecord> FindSucceeded(const std::string& serial) override {
        SQLite::Statement find(db_, std::string("SELECT ") + kRecordColumns +
                                        " FROM records WHERE serial_key = ? AND outcome = "
                                        "'succeeded' ORDER BY id DESC LIMIT 1");
        find.bind(1, PoolKey(serial));
        if (!find.executeStep()) {
            return std::nullopt;
        }
        return ReadRecord(find);
    }

    std::vector<LedgerRecord> RecordsSince(const std::string& since) override {
        SQLite::Statement list(db_, std::string("SELECT ") + kRecordColumns +
                                        " FROM records WHERE time >= ? ORDER BY id");
        list.bind(1, since);
        std::vector<LedgerRecord> records;
        while (list.executeStep()) {
            records.push_back(ReadRecord(list));
        }
        return records;
    }

    std::vector<SerialMark> Marks(const std::vector<std::string>& serials) override {
        SQLite::Transaction transaction(db_);  // one snapshot for the whole list
        SQLite::Statement find(
            db_,
            "SELECT MAX(outcome = 'succeeded') FROM records WHERE serial_key = ? "
            "AND outcome != 'invalid-serial'");
        std::vector<SerialMark> marks;
        for (const std::string& serial : serials) {
            find.bind(1, PoolKey(serial));
            find.executeStep();
            const SQLite::Column best = find.getColumn(0);
            marks.push_back(best.isNull()        ? SerialMark::Unused
                            : best.getInt() != 0 ? SerialMark::Burnt
                                                 : SerialMark::Failed);
            find.reset();
        }
        transaction.commit();
        return marks;
    }

  private:
    long long Now() const { return UnixSeconds(clock_); }

    void Insert(const LedgerRecord& r, PoolChange change) {
        SQLite::Statement insert(db_, std::string("INSERT INTO records (") + kRecordColumns +
                                          ", serial_key) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
        insert.bind(1, r.Time);
        insert.bind(2, r.Bench);
        insert.bind(3, r.Address);
        insert.bind(4, r.Port);
        insert.bind(5, r.Model);
        insert.bind(6, r.Recipe);
        insert.bind(7, r.Serial);
        insert.bind(8, r.Mac);
        insert.bind(9, r.Outcome);
        insert.bind(10, r.Verification);
        insert.bind(11, r.Detail);
        insert.bind(12, r.Reuse ? 1 : 0);
        insert.bind(13, PoolKey(r.Serial));
        insert.exec();
        Change(r.Serial, change);
    }

    void Change(const std::string& serial, PoolChange change) {
        if (change == PoolChange::None) {
            return;
        }
        SQLite::Statement update(db_, change == PoolChange::MarkBurnt
                                          ? "UPDATE pool SET state = 'burnt', reserved_at = NULL "
                                            "WHERE serial = ?"
                                          : "UPDATE pool SET state = 'free', reserved_at = NULL "
                                            "WHERE serial = ? AND state = 'reserved'");
        update.bind(1, PoolKey(serial));
        update.exec();
    }

    int Expire(long long now) {
        SQLite::Statement expire(db_,
                                 "UPDATE pool SET state = 'free', reserved_at = NULL "
                                 "WHERE state = 'reserved' AND reserved_at <= ?");
        expire.bind(1,
                    static_cast<int64_t>(now - std::chrono::seconds(kReservationLifetime).count()));
        return expire.exec();
    }

    // Switching to WAL needs a moment without other connections; one that opens at the same
    // time as another may be told the file is busy without the busy handler being asked.
    void SetWriteAheadLog() {
        for (int attempt = 0;; ++attempt) {
            try {
                db_.exec("PRAGMA journal_mode=WAL");
                return;
            } catch (const SQLite::Exception&) {
                if (attempt == 50) {
                    throw;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }

    SQLite::Database db_;
    Clock clock_;
};

}  // namespace

std::unique_ptr<Ledger> OpenSqliteLedger(const std::string& path, Clock clock) {
    return std::make_unique<SqliteLedger>(path, std::move(clock));
}

}  // namespace quenlor::ledger
