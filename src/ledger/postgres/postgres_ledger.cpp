#include "ledger/postgres/postgres_ledger.h"

#include <pqxx/pqxx>

#include "ledger/record_fields.h"

namespace quenlor::ledger {

namespace {

// Any fixed number: serialises the first use of an empty database by several benches.
constexpr long long kSchemaLockKey = 0x5155454e4c4f52;  // "QUENLOR"
// A server that does not answer must not hold the window or a burn for minutes.
constexpr const char* kDefaultConnectTimeout = "connect_timeout=5";

// The tables carry a prefix: the database may be shared with other programs.
constexpr const char* kPostgresSchema = R"sql(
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

// Version 2 on top of version 1, in the same transaction: held serials, their boxes, the pool's
// events, and the records' new fields.
constexpr const char* kVersion2 = R"sql(
ALTER TABLE quenlor_pool DROP CONSTRAINT IF EXISTS quenlor_pool_state_check;
ALTER TABLE quenlor_pool ADD CONSTRAINT quenlor_pool_state_check
  CHECK (state IN ('free', 'reserved', 'sent', 'held', 'burnt', 'retired'));
ALTER TABLE quenlor_pool ADD COLUMN IF NOT EXISTS claim TEXT,
  ADD COLUMN IF NOT EXISTS bench TEXT NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS operator TEXT NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS address TEXT NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS port INTEGER NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS model TEXT NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS changed TEXT NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS reason TEXT NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS mac_key TEXT NOT NULL DEFAULT '';
UPDATE quenlor_pool SET mac_key = substr(serial, 21) WHERE mac_key = '';
CREATE INDEX IF NOT EXISTS quenlor_pool_by_mac ON quenlor_pool (mac_key);
ALTER TABLE quenlor_records ADD COLUMN IF NOT EXISTS operator TEXT NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS previous_serial TEXT NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS previous_mac TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS quenlor_pool_events (
  id BIGSERIAL PRIMARY KEY, time TEXT NOT NULL, serial TEXT NOT NULL, event TEXT NOT NULL,
  bench TEXT NOT NULL, operator TEXT NOT NULL, address TEXT NOT NULL, port INTEGER NOT NULL,
  model TEXT NOT NULL, reason TEXT NOT NULL);
)sql";

std::string WithConnectTimeout(const std::string& url) {
    if (url.find("connect_timeout=") != std::string::npos) {
        return url;
    }
    return url + (url.find('?') == std::string::npos ? "?" : "&") + kDefaultConnectTimeout;
}

LedgerRecord ReadRecord(const pqxx::row& row) {
    std::vector<std::string> values;
    for (const pqxx::field& field : row) {
        values.push_back(field.as<std::string>());
    }
    return RecordFromValues(values);
}

PoolEntry ReadEntry(const pqxx::row& row) {
    PoolEntry e;
    e.Serial = row[0].as<std::string>();
    e.State = ParsePoolState(row[1].as<std::string>());
    e.Bench = row[2].as<std::string>();
    e.Operator = row[3].as<std::string>();
    e.Box.Address = row[4].as<std::string>();
    e.Box.Port = row[5].as<int>();
    e.Box.Model = row[6].as<std::string>();
    e.Time = row[7].as<std::string>();
    e.Reason = row[8].as<std::string>();
    return e;
}

std::string Stamp(long long seconds) {
    return FormatUtcTime(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
}

class PostgresLedger final : public Ledger {
  public:
    PostgresLedger(const std::string& url, Clock clock)
        : connection_(WithConnectTimeout(url)), clock_(std::move(clock)), claim_(NewClaimToken()) {
        pqxx::work create(connection_);
        create.exec_params("SELECT pg_advisory_xact_lock($1)", kSchemaLockKey);
        if (!create.exec1("SELECT to_regclass('quenlor_meta') IS NOT NULL")[0].as<bool>()) {
            create.exec(kPostgresSchema);
            create.exec("INSERT INTO quenlor_meta VALUES ('schema_version', '1')");
        }
        const std::string version =
            create.exec1("SELECT value FROM quenlor_meta WHERE key = 'schema_version'")[0]
                .as<std::string>();
        if (version == "1") {
            create.exec(kVersion2);
            create.exec_params("UPDATE quenlor_meta SET value = $1 WHERE key = 'schema_version'",
                               std::to_string(kSchemaVersion));
        } else if (version != std::to_string(kSchemaVersion)) {
            throw LedgerError("schema version " + version + ", this program knows " +
                              std::to_string(kSchemaVersion));
        }
        create.commit();
    }

    void AddRecords(const std::vector<RecordChange>& records) override {
        pqxx::work add(connection_);
        const long long now = Now(add);
        for (const RecordChange& each : records) {
            const LedgerRecord& r = each.Record;
            const std::vector<std::string> v = RecordValues(r, Flags::Digits);
            add.exec_params(std::string("INSERT INTO quenlor_records (") + RecordColumnList() +
                                ", serial_key) VALUES ($1,$2,$3,$4::integer,$5,$6::integer,$7,"
                                "$8,$9,$10,$11,$12::boolean,$13,$14,$15,$16)",
                            v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                            v[11], v[12], v[13], v[14], PoolKey(r.Serial));
            Change(add, now, r.Serial, each.Change, BoxRef{r.Address, r.Port, r.Model}, r.Detail);
        }
        add.commit();
    }

    PoolImport ImportSerials(const std::vector<std::string>& serials) override {
        PoolImport counts;
        pqxx::work import(connection_);
        // One importer at a time: two lists imported at once must not each pass the clash
        // check with the other's MAC.
        import.exec("LOCK TABLE quenlor_pool IN SHARE ROW EXCLUSIVE MODE");
        for (const std::string& serial : serials) {
            const std::string key = PoolKey(serial);
            if (!import.exec_params("SELECT 1 FROM quenlor_pool WHERE serial = $1", key).empty()) {
                ++counts.Already;
                continue;
            }
            if (!import.exec_params("SELECT 1 FROM quenlor_pool WHERE mac_key = $1", MacKey(key))
                     .empty()) {
                ++counts.MacClash;
                continue;
            }
            import.exec_params("INSERT INTO quenlor_pool (serial, mac_key) VALUES ($1, $2)", key,
                               MacKey(key));
            ++counts.Added;
        }
        import.commit();
        return counts;
    }

    std::vector<std::string> ReserveSeveral(int count) override {
        pqxx::work take(connection_);
        const long long now = Now(take);
        Expire(take, now);
        // SKIP LOCKED: a row another bench is taking right now is passed over, not waited for.
        const pqxx::result taken = take.exec_params(
            "UPDATE quenlor_pool SET state = 'reserved', reserved_at = $1, claim = $2, bench = $3, "
            "operator = $4, changed = $5 WHERE id IN "
            "(SELECT id FROM quenlor_pool WHERE state = 'free' ORDER BY id LIMIT $6 "
            "FOR UPDATE SKIP LOCKED) RETURNING id, serial",
            now, claim_, bench_, operator_, Stamp(now), count);
        take.commit();
        std::vector<std::pair<long long, std::string>> rows;
        for (const pqxx::row& row : taken) {
            rows.emplace_back(row[0].as<long long>(), row[1].as<std::string>());
        }
        return InIdOrder(std::move(rows));
    }

    std::optional<std::string> ReserveHeld(const std::string& address, int port) override {
        pqxx::work take(connection_);
        const long long now = Now(take);
        // A sent serial whose burn went quiet for a lifetime died with its process: it is held
        // for its box as much as one a failure left.
        const pqxx::result taken = take.exec_params(
            "UPDATE quenlor_pool SET state = 'held', claim = $1, reserved_at = $2, bench = $3, "
            "operator = $4 WHERE id = (SELECT id FROM quenlor_pool WHERE address = $5 AND "
            "port = $6 AND ((state = 'held' AND (claim IS NULL OR reserved_at <= $7)) OR "
            "(state = 'sent' AND reserved_at <= $7)) ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) "
            "RETURNING serial",
            claim_, now, bench_, operator_, address, port, Oldest(now));
        take.commit();
        if (taken.empty()) {
            return std::nullopt;
        }
        return taken[0][0].as<std::string>();
    }

    SerialClaim ClaimSerial(const std::string& serial, const BoxRef& box) override {
        pqxx::work work(connection_);
        const long long now = Now(work);
        Expire(work, now);
        SerialClaim claim;
        const pqxx::result found = work.exec_params(
            std::string("SELECT ") + kPoolColumns +
                ", COALESCE(claim, ''), COALESCE(reserved_at, 0) FROM quenlor_pool "
                "WHERE serial = $1 FOR UPDATE",
            PoolKey(serial));
        if (found.empty()) {
            return claim;
        }
        claim.Holder = ReadEntry(found[0]);
        const bool mine =
            claim.Holder.Box.Address == box.Address && claim.Holder.Box.Port == box.Port;
        const bool unclaimed =
            found[0][9].as<std::string>().empty() || found[0][10].as<long long>() <= Oldest(now);
        claim.Outcome = ClaimOutcome(claim.Holder.State, mine, unclaimed);
        if (claim.Outcome == SerialClaim::Result::Claimed) {
            Take(work, now, serial, claim.Holder.State == PoolState::Free ? "reserved" : "held");
        }
        work.commit();
        return claim;
    }

    bool MarkSent(const std::string& serial, const BoxRef& box) override {
        pqxx::work work(connection_);
        const long long now = Now(work);
        // Not a pool serial, or one burnt before whose reuse the operator allowed: nothing to
        // mark, nobody else's to take.
        const pqxx::result state =
            work.exec_params("SELECT state FROM quenlor_pool WHERE serial = $1", PoolKey(serial));
        if (state.empty() || state[0][0].as<std::string>() == "burnt") {
            return true;
        }
        // Still this ledger's, and not aged past the lifetime: one that aged may have been
        // taken by another bench already, or will be at its next take.
        const pqxx::result sent = work.exec_params(
            "UPDATE quenlor_pool SET state = 'sent', reserved_at = $1, address = $2, port = $3, "
            "model = $4, changed = $5, reason = '' WHERE serial = $6 AND "
            "state IN ('reserved', 'held') AND claim = $7 AND reserved_at > $8",
            now, box.Address, box.Port, box.Model, Stamp(now), PoolKey(serial), claim_,
            Oldest(now));
        if (sent.affected_rows() == 0) {
            return false;
        }
        Event(work, now, serial, "sent", box, "");
        work.commit();
        return true;
    }

    void MarkBurnt(const std::string& serial) override {
        pqxx::work work(connection_);
        Change(work, Now(work), serial, PoolChange::MarkBurnt, {}, "");
        work.commit();
    }

    void Release(const std::string& serial) override {
        pqxx::work work(connection_);
        Change(work, Now(work), serial, PoolChange::Release, {}, "");
        work.commit();
    }

    int ExpireReservations() override {
        pqxx::work expire(connection_);
        const int expired = Expire(expire, Now(expire));
        expire.commit();
        return expired;
    }

    PoolCounts Counts() override {
        pqxx::read_transaction read(connection_);
        PoolCounts counts;
        for (const pqxx::row& row :
             read.exec("SELECT state, COUNT(*) FROM quenlor_pool GROUP BY state")) {
            AddCount(counts, ParsePoolState(row[0].as<std::string>()), row[1].as<long long>());
        }
        return counts;
    }

    std::vector<PoolEntry> Held() override {
        pqxx::read_transaction read(connection_);
        std::vector<PoolEntry> held;
        for (const pqxx::row& row :
             read.exec(std::string("SELECT ") + kPoolColumns +
                       " FROM quenlor_pool WHERE state IN ('sent', 'held') ORDER BY id")) {
            held.push_back(ReadEntry(row));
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
        pqxx::read_transaction read(connection_);
        const pqxx::result found = read.exec_params(
            std::string("SELECT ") + RecordColumnList() +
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
        for (const pqxx::row& row :
             read.exec_params(std::string("SELECT ") + RecordColumnList() +
                                  " FROM quenlor_records WHERE time >= $1 ORDER BY id",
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

    std::vector<std::optional<PoolState>> PoolStates(
        const std::vector<std::string>& serials) override {
        pqxx::read_transaction read(connection_);
        std::vector<std::optional<PoolState>> states;
        for (const std::string& serial : serials) {
            const pqxx::result found = read.exec_params(
                "SELECT state FROM quenlor_pool WHERE serial = $1", PoolKey(serial));
            states.push_back(found.empty() ? std::nullopt
                                           : std::optional<PoolState>(
                                                 ParsePoolState(found[0][0].as<std::string>())));
        }
        return states;
    }

  private:
    // The server's clock, which every bench shares; a test's stand-in when one was given.
    long long Now(pqxx::work& work) const {
        if (clock_) {
            return UnixSeconds(clock_);
        }
        return work.exec1("SELECT EXTRACT(EPOCH FROM now())::bigint")[0].as<long long>();
    }
    static long long Oldest(long long now) {
        return now - std::chrono::seconds(kReservationLifetime).count();
    }

    void Take(pqxx::work& work, long long now, const std::string& serial, const char* state) {
        work.exec_params(std::string("UPDATE quenlor_pool SET state = '") + state +
                             "', reserved_at = $1, claim = $2, bench = $3, operator = $4, "
                             "changed = $5 WHERE serial = $6",
                         now, claim_, bench_, operator_, Stamp(now), PoolKey(serial));
    }

    void Event(pqxx::work& work, long long now, const std::string& serial, const char* event,
               const BoxRef& box, const std::string& reason) {
        work.exec_params(
            "INSERT INTO quenlor_pool_events (time, serial, event, bench, operator, address, "
            "port, model, reason) VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9)",
            Stamp(now), PoolKey(serial), event, bench_, operator_, box.Address, box.Port, box.Model,
            reason);
    }

    bool OperatorsWord(const std::string& serial, const char* state, const char* event,
                       const std::string& reason) {
        pqxx::work work(connection_);
        const long long now = Now(work);
        const pqxx::result found = work.exec_params(
            std::string("SELECT ") + kPoolColumns +
                " FROM quenlor_pool WHERE serial = $1 AND state IN ('sent', 'held') FOR UPDATE",
            PoolKey(serial));
        if (found.empty()) {
            return false;
        }
        const PoolEntry entry = ReadEntry(found[0]);
        work.exec_params(std::string("UPDATE quenlor_pool SET state = '") + state +
                             "', claim = NULL, reserved_at = NULL, operator = $1, changed = $2, "
                             "reason = $3 WHERE serial = $4",
                         operator_, Stamp(now), reason, PoolKey(serial));
        Event(work, now, serial, event, entry.Box, reason);
        work.commit();
        return true;
    }

    void Change(pqxx::work& work, long long now, const std::string& serial, PoolChange change,
                const BoxRef& box, const std::string& reason) {
        pqxx::result changed;
        const char* event = nullptr;
        switch (change) {
            case PoolChange::None:
                return;
            case PoolChange::MarkBurnt:
                changed = work.exec_params(
                    "UPDATE quenlor_pool SET state = 'burnt', claim = NULL, reserved_at = NULL, "
                    "changed = $1 WHERE serial = $2",
                    Stamp(now), PoolKey(serial));
                break;
            case PoolChange::Release:
                // Only this ledger's own claim: a serial another bench took meanwhile is theirs.
                changed = work.exec_params(
                    "UPDATE quenlor_pool SET state = CASE state WHEN 'reserved' THEN 'free' ELSE "
                    "state END, claim = NULL, reserved_at = NULL, changed = $1 WHERE serial = $2 "
                    "AND state IN ('reserved', 'held') AND claim = $3",
                    Stamp(now), PoolKey(serial), claim_);
                break;
            case PoolChange::Hold:
                changed = work.exec_params(
                    "UPDATE quenlor_pool SET state = 'held', claim = NULL, reserved_at = NULL, "
                    "changed = $1, reason = $3, address = $4, port = $5, model = $6 "
                    "WHERE serial = $2 AND state IN ('reserved', 'sent', 'held')",
                    Stamp(now), PoolKey(serial), reason, box.Address, box.Port, box.Model);
                event = "held";
                break;
            case PoolChange::FreeSent:
                changed = work.exec_params(
                    "UPDATE quenlor_pool SET state = 'free', claim = NULL, reserved_at = NULL, "
                    "changed = $1, reason = $3 WHERE serial = $2 AND "
                    "state IN ('reserved', 'sent', 'held')",
                    Stamp(now), PoolKey(serial), reason);
                event = "released";
                break;
        }
        if (changed.affected_rows() > 0 && event != nullptr) {
            Event(work, now, serial, event, box, reason);
        }
    }

    static int Expire(pqxx::work& work, long long now) {
        const pqxx::result expired = work.exec_params(
            "UPDATE quenlor_pool SET state = 'free', reserved_at = NULL, claim = NULL "
            "WHERE state = 'reserved' AND reserved_at <= $1",
            Oldest(now));
        return static_cast<int>(expired.affected_rows());
    }

    pqxx::connection connection_;
    Clock clock_;
    std::string claim_;
};

}  // namespace

std::unique_ptr<Ledger> OpenPostgresLedger(const std::string& url, Clock clock) {
    return std::make_unique<PostgresLedger>(url, std::move(clock));
}

}  // namespace quenlor::ledger
