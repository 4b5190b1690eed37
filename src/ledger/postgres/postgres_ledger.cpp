#include "ledger/postgres/postgres_ledger.h"

#include <pqxx/pqxx>

#include <algorithm>

#include "ledger/ledger_text.h"
#include "ledger/pool_rules.h"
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

// Version 3 on top of version 2: serials, records and events bound to the box's hardware
// identity; rows from before have none, and keep the meaning they had.
constexpr const char* kVersion3 = R"sql(
ALTER TABLE quenlor_pool ADD COLUMN IF NOT EXISTS box_id TEXT NOT NULL DEFAULT '';
ALTER TABLE quenlor_records ADD COLUMN IF NOT EXISTS box_id TEXT NOT NULL DEFAULT '';
ALTER TABLE quenlor_pool_events ADD COLUMN IF NOT EXISTS box_id TEXT NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS quenlor_pool_by_box ON quenlor_pool (box_id, state);
CREATE INDEX IF NOT EXISTS quenlor_records_by_box ON quenlor_records (box_id, outcome);
CREATE INDEX IF NOT EXISTS quenlor_pool_events_by_serial ON quenlor_pool_events (serial, id);
CREATE TABLE IF NOT EXISTS quenlor_leases (key TEXT PRIMARY KEY, holder TEXT NOT NULL,
  taken_at BIGINT NOT NULL);
)sql";

std::string WithConnectTimeout(const std::string& url) {
    if (url.find("connect_timeout") != std::string::npos) {
        return url;
    }
    if (IsKeywordLocation(url)) {
        return url + " " + kDefaultConnectTimeout;
    }
    return url + (url.find('?') == std::string::npos ? "?" : "&") + kDefaultConnectTimeout;
}

// Set before anything else the session does, the schema's first creation included: another
// session's lock (a table locked by hand, a bench stopped mid-transaction) ends the wait with
// an error, never a hang.
void BoundWaits(pqxx::connection& connection, const ServerLimits& limits) {
    pqxx::nontransaction session(connection);
    session.exec("SET lock_timeout = " + std::to_string(std::max(0, limits.LockTimeoutMs)));
    session.exec("SET statement_timeout = " +
                 std::to_string(std::max(0, limits.StatementTimeoutMs)));
    session.exec("SET idle_in_transaction_session_timeout = " +
                 std::to_string(std::max(0, limits.IdleInTransactionMs)));
}

LedgerRecord ReadRecord(const pqxx::row& row) {
    std::vector<std::string> values;
    for (const pqxx::field& field : row) {
        values.push_back(field.as<std::string>());
    }
    return RecordFromValues(values);
}

PoolRow ReadRow(const pqxx::row& row) {
    PoolRow r;
    PoolEntry& e = r.Entry;
    e.Serial = row[0].as<std::string>();
    e.State = ParsePoolState(row[1].as<std::string>());
    e.Bench = row[2].as<std::string>();
    e.Operator = row[3].as<std::string>();
    e.Box = BoxRef{row[4].as<std::string>(), row[5].as<int>(), row[6].as<std::string>(),
                   row[9].as<std::string>()};
    e.Time = row[7].as<std::string>();
    e.Reason = row[8].as<std::string>();
    r.Claim = row[10].as<std::string>();
    r.ClaimedAt = row[11].as<long long>();
    return r;
}

std::vector<PoolRow> ReadRows(const pqxx::result& result) {
    std::vector<PoolRow> rows;
    for (const pqxx::row& row : result) {
        rows.push_back(ReadRow(row));
    }
    return rows;
}

// The pool's rows a step reads, locked until the transaction ends: a bench changing one waits
// for the other's change (the row is read again after the wait) or, where SKIP LOCKED says so,
// passes it over.
std::string SelectRows(const std::string& where) {
    return std::string("SELECT ") + kPoolColumns + " FROM quenlor_pool WHERE " + where;
}

class PostgresLedger final : public Ledger {
  public:
    PostgresLedger(const std::string& url, Clock clock, const ServerLimits& limits)
        : connection_(WithConnectTimeout(url)), clock_(std::move(clock)), claim_(NewClaimToken()) {
        BoundWaits(connection_, limits);
        pqxx::work create(connection_);
        create.exec_params("SELECT pg_advisory_xact_lock($1)", kSchemaLockKey);
        if (!create.exec1("SELECT to_regclass('quenlor_meta') IS NOT NULL")[0].as<bool>()) {
            if (!create.exec1("SELECT has_schema_privilege(current_schema(), 'CREATE')")[0]
                     .as<bool>()) {
                // A bench's login before the owner's first open: the raw "permission denied
                // for schema public" would tell the operator nothing.
                throw LedgerError(kMsgNotCreated);
            }
            create.exec(kPostgresSchema);
            create.exec("INSERT INTO quenlor_meta VALUES ('schema_version', '1')");
        }
        const std::string version =
            create.exec1("SELECT value FROM quenlor_meta WHERE key = 'schema_version'")[0]
                .as<std::string>();
        if (version == "1") {
            create.exec(kVersion2);
        }
        if (version == "1" || version == "2") {
            create.exec(kVersion3);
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
                                "$8,$9,$10,$11,$12::boolean,$13,$14,$15,$16,$17)",
                            v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                            v[11], v[12], v[13], v[14], v[15], PoolKey(r.Serial));
            if (each.Change != PoolChange::None) {
                Step(add, r.Serial, StepForChange(each.Change),
                     Context(now, BoxRef{r.Address, r.Port, r.Model, r.BoxId}, r.Detail));
            }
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
            if (!IsUsableMac(MacKey(key))) {
                ++counts.BadMac;
                continue;
            }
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
        std::vector<std::string> taken;
        for (const PoolRow& row : ReadRows(take.exec_params(
                 SelectRows("state = 'free' ORDER BY id LIMIT $1 FOR UPDATE SKIP LOCKED"),
                 count))) {
            if (Step(take, row, PoolStep::Reserve, Context(now))) {
                taken.push_back(row.Entry.Serial);
            }
        }
        take.commit();
        return taken;
    }

    std::optional<std::string> ReserveHeld(const BoxRef& box) override {
        if (box.BoxId.empty()) {
            return std::nullopt;
        }
        pqxx::work take(connection_);
        const long long now = Now(take);
        std::optional<std::string> serial;
        for (const PoolRow& row : ReadRows(take.exec_params(
                 SelectRows("box_id = $1 AND state IN ('sent', 'held') ORDER BY id "
                            "FOR UPDATE SKIP LOCKED"),
                 box.BoxId))) {
            if (Step(take, row, PoolStep::ReserveHeld, Context(now, box))) {
                serial = row.Entry.Serial;
                break;
            }
        }
        take.commit();
        return serial;
    }

    SerialClaim ClaimSerial(const std::string& serial, const BoxRef& box) override {
        pqxx::work work(connection_);
        const long long now = Now(work);
        Expire(work, now);
        SerialClaim claim;
        if (const std::optional<PoolRow> row = Row(work, serial)) {
            claim.Holder = row->Entry;
            claim.Outcome = Step(work, *row, PoolStep::Claim, Context(now, box))
                                ? SerialClaim::Result::Claimed
                                : ClaimRefusal(row->Entry.State);
        }
        work.commit();
        return claim;
    }

    bool MarkSent(const std::string& serial, const BoxRef& box) override {
        pqxx::work work(connection_);
        const long long now = Now(work);
        const std::optional<PoolRow> row = Row(work, serial);
        // Not a pool serial: the operator's own, nobody else's to take.
        const bool sent = !row || Step(work, *row, PoolStep::MarkSent, Context(now, box));
        work.commit();
        return sent;
    }

    void MarkBurnt(const std::string& serial) override {
        StepAlone(serial, PoolStep::MarkBurnt, "");
    }

    void Release(const std::string& serial) override { StepAlone(serial, PoolStep::Release, ""); }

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
        for (PoolRow& row :
             ReadRows(read.exec(SelectRows("state IN ('sent', 'held') ORDER BY id")))) {
            held.push_back(std::move(row.Entry));
        }
        return held;
    }

    bool ReleaseHeld(const std::string& serial, const std::string& reason) override {
        return StepAlone(serial, PoolStep::ReleaseHeld, reason);
    }

    bool Retire(const std::string& serial, const std::string& reason) override {
        return StepAlone(serial, PoolStep::Retire, reason);
    }

    bool TakeLease(const std::string& key) override {
        pqxx::work work(connection_);
        const long long now = Now(work);
        const pqxx::result held = work.exec_params(
            "SELECT holder, taken_at FROM quenlor_leases WHERE key = $1 FOR UPDATE", key);
        bool taken = false;
        if (held.empty()) {
            // Two benches inserting at once: one row wins, the other finds it there.
            taken = work.exec_params(
                            "INSERT INTO quenlor_leases VALUES ($1, $2, $3) "
                            "ON CONFLICT (key) DO NOTHING",
                            key, claim_, now)
                        .affected_rows() == 1;
        } else if (LeaseTakable(held[0][0].as<std::string>(), held[0][1].as<long long>(), claim_,
                                now)) {
            work.exec_params("UPDATE quenlor_leases SET holder = $2, taken_at = $3 WHERE key = $1",
                             key, claim_, now);
            taken = true;
        }
        work.commit();
        return taken;
    }

    void DropLease(const std::string& key) override {
        pqxx::work work(connection_);
        // An empty holder: nobody's (a bench needs no DELETE anywhere).
        work.exec_params("UPDATE quenlor_leases SET holder = '' WHERE key = $1 AND holder = $2",
                         key, claim_);
        work.commit();
    }

    std::vector<std::optional<PoolEntry>> PoolEntries(
        const std::vector<std::string>& serials) override {
        pqxx::read_transaction read(connection_);
        std::vector<std::optional<PoolEntry>> entries;
        for (const std::string& serial : serials) {
            const pqxx::result found = read.exec_params(SelectRows("serial = $1"), PoolKey(serial));
            entries.push_back(found.empty() ? std::nullopt
                                            : std::optional<PoolEntry>(ReadRow(found[0]).Entry));
        }
        return entries;
    }

    std::vector<PoolEventEntry> PoolEvents(const std::string& serial) override {
        pqxx::read_transaction read(connection_);
        std::vector<PoolEventEntry> events;
        for (const pqxx::row& row :
             read.exec_params(std::string("SELECT ") + kPoolEventColumns +
                                  " FROM quenlor_pool_events WHERE serial = $1 ORDER BY id",
                              PoolKey(serial))) {
            const auto text = [&](int i) { return row[i].as<std::string>(); };
            events.push_back({text(0), text(1), text(2), text(3), text(4),
                              BoxRef{text(5), row[6].as<int>(), text(7), text(8)}, text(9)});
        }
        return events;
    }

    std::optional<LedgerRecord> FindSucceeded(const std::string& serial) override {
        return LatestSucceeded("serial_key", PoolKey(serial));
    }

    std::optional<LedgerRecord> FindSucceededForBox(const std::string& boxId) override {
        return boxId.empty() ? std::nullopt : LatestSucceeded("box_id", boxId);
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

  private:
    // The server's clock, which every bench shares; a test's stand-in when one was given.
    long long Now(pqxx::work& work) const {
        if (clock_) {
            return UnixSeconds(clock_);
        }
        return work.exec1("SELECT EXTRACT(EPOCH FROM now())::bigint")[0].as<long long>();
    }

    StepContext Context(long long now, const BoxRef& box = {},
                        const std::string& reason = {}) const {
        return StepContext{claim_, bench_, operator_, box, now, reason};
    }

    static std::optional<PoolRow> Row(pqxx::work& work, const std::string& serial) {
        const pqxx::result found =
            work.exec_params(SelectRows("serial = $1 FOR UPDATE"), PoolKey(serial));
        return found.empty() ? std::nullopt : std::optional<PoolRow>(ReadRow(found[0]));
    }

    // The pool's rules applied to a row this transaction has locked: the row and its event
    // written when the step is allowed.
    static bool Step(pqxx::work& work, const PoolRow& row, PoolStep step,
                     const StepContext& context) {
        const std::optional<StepResult> result = ApplyStep(row, step, context);
        if (!result) {
            return false;
        }
        const PoolRow& r = result->Row;
        const PoolEntry& e = r.Entry;
        work.exec_params(
            "UPDATE quenlor_pool SET state = $1, bench = $2, operator = $3, address = $4, "
            "port = $5, model = $6, box_id = $7, changed = $8, reason = $9, "
            "claim = NULLIF($10, ''), reserved_at = NULLIF($11::bigint, 0) WHERE serial = $12",
            std::string(PoolStateName(e.State)), e.Bench, e.Operator, e.Box.Address, e.Box.Port,
            e.Box.Model, e.Box.BoxId, e.Time, e.Reason, r.Claim, r.ClaimedAt, e.Serial);
        const PoolEventEntry& ev = result->Event;
        work.exec_params(std::string("INSERT INTO quenlor_pool_events (") + kPoolEventColumns +
                             ") VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10)",
                         ev.Time, ev.Serial, ev.Event, ev.Bench, ev.Operator, ev.Box.Address,
                         ev.Box.Port, ev.Box.Model, ev.Box.BoxId, ev.Reason);
        return true;
    }

    static bool Step(pqxx::work& work, const std::string& serial, PoolStep step,
                     const StepContext& context) {
        const std::optional<PoolRow> row = Row(work, serial);
        return row && Step(work, *row, step, context);
    }

    // One step on one serial in a transaction of its own.
    bool StepAlone(const std::string& serial, PoolStep step, const std::string& reason) {
        pqxx::work work(connection_);
        const bool done = Step(work, serial, step, Context(Now(work), {}, reason));
        work.commit();
        return done;
    }

    std::optional<LedgerRecord> LatestSucceeded(const char* column, const std::string& value) {
        pqxx::read_transaction read(connection_);
        const pqxx::result found = read.exec_params(
            std::string("SELECT ") + RecordColumnList() + " FROM quenlor_records WHERE " + column +
                " = $1 AND outcome = 'succeeded' ORDER BY id DESC LIMIT 1",
            value);
        if (found.empty()) {
            return std::nullopt;
        }
        return ReadRecord(found[0]);
    }

    int Expire(pqxx::work& work, long long now) {
        int expired = 0;
        for (const PoolRow& row : ReadRows(
                 work.exec_params(SelectRows("state = 'reserved' AND reserved_at <= $1 ORDER BY id "
                                             "FOR UPDATE SKIP LOCKED"),
                                  now - std::chrono::seconds(kReservationLifetime).count()))) {
            expired += Step(work, row, PoolStep::Expire, Context(now)) ? 1 : 0;
        }
        return expired;
    }

    pqxx::connection connection_;
    Clock clock_;
    std::string claim_;
};

}  // namespace

std::unique_ptr<Ledger> OpenPostgresLedger(const std::string& url, Clock clock,
                                           const ServerLimits& limits) {
    return std::make_unique<PostgresLedger>(url, std::move(clock), limits);
}

std::string PostgresErrorText(const std::exception& error, const ServerLimits& limits) {
    const std::string what = error.what();
    const auto* sql = dynamic_cast<const pqxx::sql_error*>(&error);
    const std::string state = sql != nullptr ? sql->sqlstate() : "";
    if (state == "55P03") {
        return "另一连接锁住了烧写记录, 等待超过 " + std::to_string(limits.LockTimeoutMs) +
               " 毫秒 (LedgerLockTimeoutMs) 后放弃: " + what;
    }
    if (state == "57014") {
        return "烧写记录服务器未在 " + std::to_string(limits.StatementTimeoutMs) +
               " 毫秒 (LedgerStatementTimeoutMs) 内答复: " + what;
    }
    if (state == "42501") {
        return "服务器拒绝: 此登录无权这样做, 请管理员核对授权: " + what;
    }
    if (dynamic_cast<const pqxx::broken_connection*>(&error) != nullptr) {
        if (what.find("authentication failed") != std::string::npos) {
            return "服务器拒绝登录: 用户名或密码不对 (密码放在 ~/.pgpass): " + what;
        }
        if (what.find("certificate") != std::string::npos) {
            return "服务器证书不受信任 (sslrootcert 或 ~/.postgresql/root.crt): " + what;
        }
        return "连不上烧写记录服务器: " + what;
    }
    return what;
}

}  // namespace quenlor::ledger
