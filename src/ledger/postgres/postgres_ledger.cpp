#include "ledger/postgres/postgres_ledger.h"

#include <pqxx/pqxx>

namespace quenlor::ledger {

namespace {

constexpr int kSchemaVersion = 1;
// Any fixed number: serialises the first use of an empty database by several benches.
constexpr long long kSchemaLockKey = 0x5155454e4c4f52;  // "QUENLOR"
// A server that does not answer must not hold the window or a burn for minutes.
constexpr const char* kDefaultConnectTimeout = "connect_timeout=5";

// The tables carry a prefix: the database may be shared with other programs.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS quenlor_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS quenlor_pool (
  id BIGSERIAL PRIMARY KEY,
  serial TEXT NOT NULL UNIQUE,
  state TEXT NOT NULL DEFAULT 'free' CHECK (state IN ('free', 'reserved', 'burnt')),
  reserved_at BIGINT);
CREATE INDEX IF NOT EXISTS quenlor_pool_by_state ON quenlor_pool (state, id);
CREATE TABLE IF NOT EXISTS quenlor_records (
  id BIGSERIAL PRIMARY KEY,
  time TEXT NOT NULL, bench TEXT NOT NULL, address TEXT NOT NULL, port INTEGER NOT NULL,
  model TEXT NOT NULL, recipe INTEGER NOT NULL, serial TEXT NOT NULL, serial_key TEXT NOT NULL,
  mac TEXT NOT NULL, outcome TEXT NOT NULL, verification TEXT NOT NULL, detail TEXT NOT NULL,
  reuse BOOLEAN NOT NULL);
CREATE INDEX IF NOT EXISTS quenlor_records_by_serial ON quenlor_records (serial_key, outcome);
CREATE INDEX IF NOT EXISTS quenlor_records_by_time ON quenlor_records (time);
CREATE OR REPLACE FUNCTION quenlor_records_append_only() RETURNS trigger LANGUAGE plpgsql AS
  $$BEGIN RAISE EXCEPTION 'burn records are never changed or deleted'; END$$;
DROP TRIGGER IF EXISTS quenlor_records_append_only ON quenlor_records;
CREATE TRIGGER quenlor_records_append_only BEFORE UPDATE OR DELETE ON quenlor_records
  FOR EACH ROW EXECUTE FUNCTION quenlor_records_append_only();
)sql";

constexpr const char* kRecordColumns =
    "time, bench, address, port, model, recipe, serial, mac, outcome, verification, detail, reuse";

std::string WithConnectTimeout(const std::string& url) {
    if (url.find("connect_timeout=") != std::string::npos) {
        return url;
    }
    return url + (url.find('?') == std::string::npos ? "?" : "&") + kDefaultConnectTimeout;
}

LedgerRecord ReadRecord(const pqxx::row& row) {
    LedgerRecord r;
    r.Time = row[0].as<std::string>();
    r.Bench = row[1].as<std::string>();
    r.Address = row[2].as<std::string>();
    r.Port = row[3].as<int>();
    r.Model = row[4].as<std::string>();
    r.Recipe = row[5].as<int>();
    r.Serial = row[6].as<std::string>();
    r.Mac = row[7].as<std::string>();
    r.Outcome = row[8].as<std::string>();
    r.Verification = row[9].as<std::string>();
    r.Detail = row[10].as<std::string>();
    r.Reuse = row[11].as<bool>();
    return r;
}

class PostgresLedger final : public Ledger {
  public:
    PostgresLedger(const std::string& url, Clock clock)
        : connection_(WithConnectTimeout(url)), clock_(std::move(clock)) {
        pqxx::work create(connection_);
        create.exec_params("SELECT pg_advisory_xact_lock($1)", kSchemaLockKey);
        if (!create.exec1("SELECT to_regclass('quenlor_meta') IS NOT NULL")[0].as<bool>()) {
            create.exec(kSchema);
            create.exec_params("INSERT INTO quenlor_meta VALUES ('schema_version', $1)",
                               std::to_string(kSchemaVersion));
        }
        const std::string version =
            create.exec1("SELECT value FROM quenlor_meta WHERE key = 'schema_version'")[0]
                .as<std::string>();
        if (version != std::to_string(kSchemaVersion)) {
            throw LedgerError("schema version " + version + ", this program knows " +
                              std::to_string(kSchemaVersion));
        }
        create.commit();
    }

    void AddRecords(const std::vector<RecordChange>& records) override {
        pqxx::work add(connection_);
        for (const RecordChange& each : records) {
            const LedgerRecord& r = each.Record;
            add.exec_params(std::string("INSERT INTO quenlor_records (") + kRecordColumns +
                                ", serial_key) VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13)",
                            r.Time, r.Bench, r.Address, r.Port, r.Model, r.Recipe, r.Serial, r.Mac,
                            r.Outcome, r.Verification, r.Detail, r.Reuse, PoolKey(r.Serial));
            Change(add, r.Serial, each.Change);
        }
        add.commit();
    }

    PoolImport ImportSerials(const std::vector<std::string>& serials) override {
        PoolImport counts;
        pqxx::work import(connection_);
        for (const std::string& serial : serials) {
            const pqxx::result added = import.exec_params(
                "INSERT INTO quenlor_pool (serial) VALUES ($1) ON CONFLICT (serial) DO NOTHING",
                PoolKey(serial));
            (added.affected_rows() > 0 ? counts.Added : counts.Already) += 1;
        }
        import.commit();
        return counts;
    }

    std::vector<std::string> ReserveSeveral(int count) override {
        pqxx::work take(connection_);
        const long long now = Now();
        Expire(take, now);
        // SKIP LOCKED: a row another bench is taking right now is passed over, not waited for.
        const pqxx::result taken = take.exec_params(
            "UPDATE quenlor_pool SET state = 'reserved', reserved_at = $1 WHERE id IN "
            "(SELECT id FROM quenlor_pool WHERE state = 'free' ORDER BY id LIMIT $2 "
            "FOR UPDATE SKIP LOCKED) RETURNING id, serial",
            now, count);
        take.commit();
        std::vector<std::pair<long long, std::string>> rows;
        for (const pqxx::row& row : taken) {
            rows.emplace_back(row[0].as<long long>(), row[1].as<std::string>());
        }
        return InIdOrder(std::move(rows));
    }

    void MarkBurnt(const std::string& serial) override {
        pqxx::work mark(connection_);
        Change(mark, serial, PoolChange::MarkBurnt);
        mark.commit();
    }

    void Release(const std::string& serial) override {
        pqxx::work release(connection_);
        Change(release, serial, PoolChange::Release);
        release.commit();
    }

    int ExpireReservations() override {
        pqxx::work expire(connection_);
        const int expired = Expire(expire, Now());
        expire.commit();
        return expired;
    }

    PoolCounts Counts() override {
        pqxx::read_transaction read(connection_);
        PoolCounts counts;
        for (const pqxx::row& row :
             read.exec("SELECT state, COUNT(*) FROM quenlor_pool GROUP BY state")) {
            const std::string state = row[0].as<std::string>();
            const long long n = row[1].as<long long>();
            (state == "free"       ? counts.Free
             : state == "reserved" ? counts.Reserved
                                   : counts.Burnt) = n;
        }
        return counts;
    }

    std::optional<LedgerRecord> FindSucceeded(const std::string& serial) override {
        pqxx::read_transaction read(connection_);
        const pqxx::result found = read.exec_params(
            std::string("SELECT ") + kRecordColumns +
                " FROM quenlor_records WHERE serial_key = $1 AND outcome = 'succeeded' "
                "ORDER BY id DESC LIMIT 1",
            PoolKey(serial));
        if (found.empty()) {
            return std::nullopt;
        }
        return ReadRecord(found[0]);
    }

    std::vector<LedgerRecord> RecordsSince(const std::string& since) override {
        pqxx::read_transaction read(connection_);
        std::vector<LedgerRecord> records;
        for (const pqxx::row& row : read.exec_params(std::string("SELECT ") + kRecordColumns +
                                                         " FROM quenlor_records WHERE time >= $1 "
                                                         "ORDER BY id",
                                                     since)) {
            records.push_back(ReadRecord(row));
        }
        return records;
    }

    std::vector<SerialMark> Marks(const std::vector<std::string>& serials) override {
        pqxx::read_transaction read(connection_);
        std::vector<SerialMark> marks;
        for (const std::string& serial : serials) {
            const pqxx::row best = read.exec_params1(
                "SELECT BOOL_OR(outcome = 'succeeded') FROM quenlor_records "
                "WHERE serial_key = $1 AND outcome <> 'invalid-serial'",
                PoolKey(serial));
            marks.push_back(best[0].is_null()    ? SerialMark::Unused
                            : best[0].as<bool>() ? SerialMark::Burnt
                                                 : SerialMark::Failed);
        }
        return marks;
    }

  private:
    long long Now() const { return UnixSeconds(clock_); }

    static void Change(pqxx::work& work, const std::string& serial, PoolChange change) {
        if (change == PoolChange::None) {
            return;
        }
        work.exec_params(change == PoolChange::MarkBurnt
                             ? "UPDATE quenlor_pool SET state = 'burnt', reserved_at = NULL "
                               "WHERE serial = $1"
                             : "UPDATE quenlor_pool SET state = 'free', reserved_at = NULL "
                               "WHERE serial = $1 AND state = 'reserved'",
                         PoolKey(serial));
    }

    static int Expire(pqxx::work& work, long long now) {
        const pqxx::result expired = work.exec_params(
            "UPDATE quenlor_pool SET state = 'free', reserved_at = NULL "
            "WHERE state = 'reserved' AND reserved_at <= $1",
            now - std::chrono::seconds(kReservationLifetime).count());
        return static_cast<int>(expired.affected_rows());
    }

    pqxx::connection connection_;
    Clock clock_;
};

}  // namespace

std::unique_ptr<Ledger> OpenPostgresLedger(const std::string& url, Clock clock) {
    return std::make_unique<PostgresLedger>(url, std::move(clock));
}

}  // namespace quenlor::ledger
