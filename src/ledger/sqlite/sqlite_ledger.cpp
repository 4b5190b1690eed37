#include "ledger/sqlite/sqlite_ledger.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <thread>

#include "ledger/record_fields.h"
#include "ledger/store_clock.h"

namespace quenlor::ledger {

namespace {

// A window and a command-line tool may write at once; a writer waits this long for the other.
constexpr int kBusyTimeoutMs = 10000;

// Records are append-only: the triggers refuse any change or removal, whoever asks.
constexpr const char* kSqliteSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS pool (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  serial TEXT NOT NULL UNIQUE,
  state TEXT NOT NULL DEFAULT 'free'
    CHECK (state IN ('free', 'reserved', 'sent', 'held', 'burnt', 'retired')),
  reserved_at INTEGER,
  claim TEXT, bench TEXT NOT NULL DEFAULT '', operator TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '', port INTEGER NOT NULL DEFAULT 0,
  model TEXT NOT NULL DEFAULT '', changed TEXT NOT NULL DEFAULT '',
  reason TEXT NOT NULL DEFAULT '', mac_key TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS pool_by_state ON pool (state, id);
CREATE INDEX IF NOT EXISTS pool_by_mac ON pool (mac_key);
CREATE TABLE IF NOT EXISTS records (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  time TEXT NOT NULL, bench TEXT NOT NULL, address TEXT NOT NULL, port INTEGER NOT NULL,
  model TEXT NOT NULL, recipe INTEGER NOT NULL, serial TEXT NOT NULL, serial_key TEXT NOT NULL,
  mac TEXT NOT NULL, outcome TEXT NOT NULL, verification TEXT NOT NULL, detail TEXT NOT NULL,
  reuse INTEGER NOT NULL, operator TEXT NOT NULL DEFAULT '',
  previous_serial TEXT NOT NULL DEFAULT '', previous_mac TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS records_by_serial ON records (serial_key, outcome);
CREATE INDEX IF NOT EXISTS records_by_time ON records (time);
CREATE TRIGGER IF NOT EXISTS records_no_update BEFORE UPDATE ON records
  BEGIN SELECT RAISE(ABORT, 'burn records are never changed'); END;
CREATE TRIGGER IF NOT EXISTS records_no_delete BEFORE DELETE ON records
  BEGIN SELECT RAISE(ABORT, 'burn records are never deleted'); END;
CREATE TABLE IF NOT EXISTS pool_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, serial TEXT NOT NULL,
  event TEXT NOT NULL, bench TEXT NOT NULL, operator TEXT NOT NULL, address TEXT NOT NULL,
  port INTEGER NOT NULL, model TEXT NOT NULL, reason TEXT NOT NULL);
)sql";

// Version 1 knew three pool states (a CHECK that SQLite cannot alter: the table is rebuilt)
// and twelve record fields.
constexpr const char* kFromVersion1 = R"sql(
ALTER TABLE pool RENAME TO pool_v1;
DROP INDEX IF EXISTS pool_by_state;
)sql";
constexpr const char* kFromVersion1After = R"sql(
INSERT INTO pool (id, serial, state, reserved_at, mac_key)
  SELECT id, serial, state, reserved_at, substr(serial, 21) FROM pool_v1;
DROP TABLE pool_v1;
ALTER TABLE records ADD COLUMN operator TEXT NOT NULL DEFAULT '';
ALTER TABLE records ADD COLUMN previous_serial TEXT NOT NULL DEFAULT '';
ALTER TABLE records ADD COLUMN previous_mac TEXT NOT NULL DEFAULT '';
)sql";

PoolEntry ReadEntry(SQLite::Statement& query) {
    PoolEntry e;
    e.Serial = query.getColumn(0).getString();
    e.State = ParsePoolState(query.getColumn(1).getString());
    e.Bench = query.getColumn(2).getString();
    e.Operator = query.getColumn(3).getString();
    e.Box.Address = query.getColumn(4).getString();
    e.Box.Port = query.getColumn(5).getInt();
    e.Box.Model = query.getColumn(6).getString();
    e.Time = query.getColumn(7).getString();
    e.Reason = query.getColumn(8).getString();
    return e;
}

LedgerRecord ReadRecord(SQLite::Statement& query) {
    std::vector<std::string> values;
    for (int i = 0; i < query.getColumnCount(); ++i) {
        values.push_back(query.getColumn(i).getString());
    }
    return RecordFromValues(values);
}

class SqliteLedger final : public Ledger {
  public:
    SqliteLedger(const std::string& path, Clock clock)
        : db_(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs),
          path_(path),
          clock_(std::move(clock)),
          claim_(NewClaimToken()) {
        SetWriteAheadLog();
        // A record that reached the ledger stays there through a power cut.
        db_.exec("PRAGMA synchronous=FULL");
        SQLite::Transaction create(db_, SQLite::TransactionBehavior::IMMEDIATE);
        int found = 0;
        if (db_.tableExists("meta")) {
            SQLite::Statement version(db_, "SELECT value FROM meta WHERE key = 'schema_version'");
            found = version.executeStep() ? version.getColumn(0).getInt() : 0;
        }
        if (found == 1) {
            db_.exec(kFromVersion1);
            db_.exec(kSqliteSchema);
            db_.exec(kFromVersion1After);
            db_.exec("UPDATE meta SET value = '" + std::to_string(kSchemaVersion) +
                     "' WHERE key = 'schema_version'");
        } else if (found != 0 && found != kSchemaVersion) {
            throw LedgerError("schema version " + std::to_string(found) + ", this program knows " +
                              std::to_string(kSchemaVersion));
        }
        db_.exec(kSqliteSchema);
        if (found == 0) {
            db_.exec("INSERT OR IGNORE INTO meta VALUES ('schema_version', '" +
                     std::to_string(kSchemaVersion) + "')");
        }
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
        SQLite::Statement known(db_, "SELECT 1 FROM pool WHERE serial = ?");
        SQLite::Statement clash(db_, "SELECT 1 FROM pool WHERE mac_key = ?");
        SQLite::Statement insert(db_, "INSERT INTO pool (serial, mac_key) VALUES (?, ?)");
        for (const std::string& serial : serials) {
            const std::string key = PoolKey(serial);
            known.bind(1, key);
            const bool already = known.executeStep();
            known.reset();
            if (already) {
                ++counts.Already;
                continue;
            }
            clash.bind(1, MacKey(key));
            const bool clashes = clash.executeStep();
            clash.reset();
            if (clashes) {
                ++counts.MacClash;
                continue;
            }
            insert.bind(1, key);
            insert.bind(2, MacKey(key));
            insert.exec();
            insert.reset();
            ++counts.Added;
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
        SQLite::Statement take(
            db_,
            "UPDATE pool SET state = 'reserved', reserved_at = ?, claim = ?, bench = ?, "
            "operator = ?, changed = ? WHERE id IN "
            "(SELECT id FROM pool WHERE state = 'free' ORDER BY id LIMIT ?) RETURNING id, serial");
        take.bind(1, static_cast<int64_t>(now));
        take.bind(2, claim_);
        take.bind(3, bench_);
        take.bind(4, operator_);
        take.bind(5, Stamp(now));
        take.bind(6, count);
        std::vector<std::pair<long long, std::string>> rows;
        while (take.executeStep()) {
            rows.emplace_back(take.getColumn(0).getInt64(), take.getColumn(1).getString());
        }
        take.reset();
        transaction.commit();
        return InIdOrder(std::move(rows));
    }

    std::optional<std::string> ReserveHeld(const std::string& address, int port) override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const long long now = Now();
        // A sent serial whose burn went quiet for a lifetime died with its process: it is
        // held for its box as much as one a failure left.
        SQLite::Statement take(
            db_,
            "UPDATE pool SET state = 'held', claim = ?, reserved_at = ?, bench = ?, operator = ? "
            "WHERE id = "
            "(SELECT id FROM pool WHERE address = ? AND port = ? AND "
            "((state = 'held' AND (claim IS NULL OR reserved_at <= ?)) OR "
            "(state = 'sent' AND reserved_at <= ?)) ORDER BY id LIMIT 1) RETURNING serial");
        take.bind(1, claim_);
        take.bind(2, static_cast<int64_t>(now));
        take.bind(3, bench_);
        take.bind(4, operator_);
        take.bind(5, address);
        take.bind(6, port);
        take.bind(7, static_cast<int64_t>(Oldest(now)));
        take.bind(8, static_cast<int64_t>(Oldest(now)));
        std::optional<std::string> serial;
        if (take.executeStep()) {
            serial = take.getColumn(0).getString();
        }
        take.reset();
        transaction.commit();
        return serial;
    }

    SerialClaim ClaimSerial(const std::string& serial, const BoxRef& box) override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const long long now = Now();
        Expire(now);
        SerialClaim claim;
        const std::optional<PoolEntry> entry = Entry(serial);
        if (!entry) {
            return claim;
        }
        claim.Holder = *entry;
        const bool mine = entry->Box.Address == box.Address && entry->Box.Port == box.Port;
        const std::string claimed = ClaimOf(serial);
        const bool unclaimed = claimed.empty() || ReservedAt(serial) <= Oldest(now);
        claim.Outcome = ClaimOutcome(entry->State, mine, unclaimed);
        if (claim.Outcome == SerialClaim::Result::Claimed) {
            Run(entry->State == PoolState::Free
                    ? "UPDATE pool SET state = 'reserved', reserved_at = ?, claim = ?, bench = ?, "
                      "operator = ?, changed = ? WHERE serial = ?"
                    : "UPDATE pool SET reserved_at = ?, claim = ?, bench = ?, operator = ?, "
                      "changed = ? WHERE serial = ?",
                now, serial);
        }
        transaction.commit();
        return claim;
    }

    bool MarkSent(const std::string& serial, const BoxRef& box) override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const long long now = Now();
        // Not a pool serial, or one burnt before whose reuse the operator allowed: nothing to
        // mark, nobody else's to take.
        const std::optional<PoolEntry> entry = Entry(serial);
        if (!entry || entry->State == PoolState::Burnt) {
            return true;
        }
        // Still this ledger's, and not aged past the lifetime: one that aged may have been
        // taken by another bench already, or will be at its next take.
        SQLite::Statement send(db_,
                               "UPDATE pool SET state = 'sent', reserved_at = ?, address = ?, "
                               "port = ?, model = ?, changed = ?, reason = '' WHERE serial = ? "
                               "AND state IN ('reserved', 'held') AND claim = ? AND "
                               "reserved_at > ?");
        send.bind(1, static_cast<int64_t>(now));
        send.bind(2, box.Address);
        send.bind(3, box.Port);
        send.bind(4, box.Model);
        send.bind(5, Stamp(now));
        send.bind(6, PoolKey(serial));
        send.bind(7, claim_);
        send.bind(8, static_cast<int64_t>(Oldest(now)));
        const bool sent = send.exec() > 0;
        if (sent) {
            Event(now, serial, "sent", box, "");
        }
        transaction.commit();
        return sent;
    }

    void MarkBurnt(const std::string& serial) override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        Change(serial, PoolChange::MarkBurnt, {}, "");
        transaction.commit();
    }

    void Release(const std::string& serial) override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        Change(serial, PoolChange::Release, {}, "");
        transaction.commit();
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
            AddCount(counts, ParsePoolState(count.getColumn(0).getString()),
                     count.getColumn(1).getInt64());
        }
        return counts;
    }

    std::vector<PoolEntry> Held() override {
        SQLite::Statement list(db_, std::string("SELECT ") + kPoolColumns +
                                        " FROM pool WHERE state IN ('sent', 'held') ORDER BY id");
        std::vector<PoolEntry> held;
        while (list.executeStep()) {
            held.push_back(ReadEntry(list));
        }
        return held;
    }

    bool ReleaseHeld(const std::string& serial, const std::string& reason) override {
        return OperatorsWord(serial, "free", "released", reason);
    }

    bool Retire(const std::string& serial, const std::string& reason) override {
        return OperatorsWord(serial, "retired", "retired", reason);
    }

    std::optional<LedgerRecord> FindSucceeded(const std::string& serial) override {
        SQLite::Statement find(db_, std::string("SELECT ") + RecordColumnList() +
                                        " FROM records WHERE serial_key = ? AND outcome = "
                                        "'succeeded' ORDER BY id DESC LIMIT 1");
        find.bind(1, PoolKey(serial));
        if (!find.executeStep()) {
            return std::nullopt;
        }
        return ReadRecord(find);
    }

    std::vector<LedgerRecord> RecordsSince(const std::string& since) override {
        SQLite::Statement list(db_, std::string("SELECT ") + RecordColumnList() +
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

    std::vector<std::optional<PoolState>> PoolStates(
        const std::vector<std::string>& serials) override {
        SQLite::Transaction transaction(db_);
        SQLite::Statement find(db_, "SELECT state FROM pool WHERE serial = ?");
        std::vector<std::optional<PoolState>> states;
        for (const std::string& serial : serials) {
            find.bind(1, PoolKey(serial));
            states.push_back(find.executeStep() ? std::optional<PoolState>(
                                                      ParsePoolState(find.getColumn(0).getString()))
                                                : std::nullopt);
            find.reset();
        }
        transaction.commit();
        return states;
    }

  private:
    long long Now() const { return clock_ ? UnixSeconds(clock_) : StoreSeconds(path_); }
    static long long Oldest(long long now) {
        return now - std::chrono::seconds(kReservationLifetime).count();
    }
    static std::string Stamp(long long seconds) {
        return FormatUtcTime(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
    }

    // A statement binding: the time, this ledger's claim, bench, operator, the time's stamp,
    // then the serial.
    void Run(const std::string& sql, long long now, const std::string& serial) {
        SQLite::Statement statement(db_, sql);
        statement.bind(1, static_cast<int64_t>(now));
        statement.bind(2, claim_);
        statement.bind(3, bench_);
        statement.bind(4, operator_);
        statement.bind(5, Stamp(now));
        statement.bind(6, PoolKey(serial));
        statement.exec();
    }

    std::optional<PoolEntry> Entry(const std::string& serial) {
        SQLite::Statement find(
            db_, std::string("SELECT ") + kPoolColumns + " FROM pool WHERE serial = ?");
        find.bind(1, PoolKey(serial));
        if (!find.executeStep()) {
            return std::nullopt;
        }
        return ReadEntry(find);
    }

    std::string ClaimOf(const std::string& serial) {
        SQLite::Statement find(db_, "SELECT IFNULL(claim, '') FROM pool WHERE serial = ?");
        find.bind(1, PoolKey(serial));
        return find.executeStep() ? find.getColumn(0).getString() : std::string{};
    }

    long long ReservedAt(const std::string& serial) {
        SQLite::Statement find(db_, "SELECT IFNULL(reserved_at, 0) FROM pool WHERE serial = ?");
        find.bind(1, PoolKey(serial));
        return find.executeStep() ? find.getColumn(0).getInt64() : 0;
    }

    void Event(long long now, const std::string& serial, const char* event, const BoxRef& box,
               const std::string& reason) {
        SQLite::Statement insert(
            db_,
            "INSERT INTO pool_events (time, serial, event, bench, operator, address, port, "
            "model, reason) VALUES (?,?,?,?,?,?,?,?,?)");
        insert.bind(1, Stamp(now));
        insert.bind(2, PoolKey(serial));
        insert.bind(3, event);
        insert.bind(4, bench_);
        insert.bind(5, operator_);
        insert.bind(6, box.Address);
        insert.bind(7, box.Port);
        insert.bind(8, box.Model);
        insert.bind(9, reason);
        insert.exec();
    }

    bool OperatorsWord(const std::string& serial, const char* state, const char* event,
                       const std::string& reason) {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const long long now = Now();
        const std::optional<PoolEntry> entry = Entry(serial);
        if (!entry || (entry->State != PoolState::Held && entry->State != PoolState::Sent)) {
            return false;
        }
        SQLite::Statement update(db_, std::string("UPDATE pool SET state = '") + state +
                                          "', claim = NULL, reserved_at = NULL, operator = ?, "
                                          "changed = ?, reason = ? WHERE serial = ?");
        update.bind(1, operator_);
        update.bind(2, Stamp(now));
        update.bind(3, reason);
        update.bind(4, PoolKey(serial));
        update.exec();
        Event(now, serial, event, entry->Box, reason);
        transaction.commit();
        return true;
    }

    void Insert(const LedgerRecord& r, PoolChange change) {
        const std::vector<std::string> values = RecordValues(r);
        std::string marks;
        for (std::size_t i = 0; i < values.size(); ++i) {
            marks += "?,";
        }
        SQLite::Statement insert(db_, std::string("INSERT INTO records (") + RecordColumnList() +
                                          ", serial_key) VALUES (" + marks + "?)");
        int at = 1;
        for (const std::string& value : values) {
            insert.bind(at++, value);
        }
        insert.bind(at, PoolKey(r.Serial));
        insert.exec();
        Change(r.Serial, change, BoxRef{r.Address, r.Port, r.Model}, r.Detail);
    }

    void Change(const std::string& serial, PoolChange change, const BoxRef& box,
                const std::string& reason) {
        if (change == PoolChange::None) {
            return;
        }
        const long long now = Now();
        const char* sql = nullptr;
        const char* event = nullptr;
        switch (change) {
            case PoolChange::MarkBurnt:
                sql =
                    "UPDATE pool SET state = 'burnt', claim = NULL, reserved_at = NULL, "
                    "changed = ?1 WHERE serial = ?2";
                break;
            case PoolChange::Release:
                // Only this ledger's own claim: a serial another bench took meanwhile is theirs.
                sql =
                    "UPDATE pool SET state = CASE state WHEN 'reserved' THEN 'free' ELSE "
                    "state END, claim = NULL, reserved_at = NULL, changed = ?1 WHERE serial = "
                    "?2 AND state IN ('reserved', 'held') AND claim = ?3";
                break;
            case PoolChange::Hold:
                sql =
                    "UPDATE pool SET state = 'held', claim = NULL, reserved_at = NULL, "
                    "changed = ?1, reason = ?4, address = ?5, port = ?6, model = ?7 "
                    "WHERE serial = ?2 AND state IN ('reserved', 'sent', 'held')";
                event = "held";
                break;
            case PoolChange::FreeSent:
                sql =
                    "UPDATE pool SET state = 'free', claim = NULL, reserved_at = NULL, "
                    "changed = ?1, reason = ?4 WHERE serial = ?2 AND state IN ('reserved', "
                    "'sent', 'held')";
                event = "released";
                break;
            case PoolChange::None:
                return;
        }
        SQLite::Statement update(db_, sql);
        update.bind(1, Stamp(now));
        update.bind(2, PoolKey(serial));
        if (change == PoolChange::Release) {
            update.bind(3, claim_);
        }
        if (change == PoolChange::Hold || change == PoolChange::FreeSent) {
            update.bind(4, reason);
        }
        if (change == PoolChange::Hold) {
            update.bind(5, box.Address);
            update.bind(6, box.Port);
            update.bind(7, box.Model);
        }
        if (update.exec() > 0 && event != nullptr) {
            Event(now, serial, event, box, reason);
        }
    }

    int Expire(long long now) {
        SQLite::Statement expire(db_,
                                 "UPDATE pool SET state = 'free', reserved_at = NULL, claim = NULL "
                                 "WHERE state = 'reserved' AND reserved_at <= ?");
        expire.bind(1, static_cast<int64_t>(Oldest(now)));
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
    std::string path_;
    Clock clock_;
    std::string claim_;
};

}  // namespace

std::unique_ptr<Ledger> OpenSqliteLedger(const std::string& path, Clock clock) {
    return std::make_unique<SqliteLedger>(path, std::move(clock));
}

}  // namespace quenlor::ledger
