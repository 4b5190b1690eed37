/*
 * Keeps the ledger on a PostgreSQL server through libpqxx. Opening connects, bounds the session's
 * waits and prepares the schema; after that each method runs one transaction of its own. Changes
 * call the quenlor_api functions with this object's claim token, bench, operator and clock, and
 * commit before they return, while reads select from the tables directly in a read-only
 * transaction. An error leaves a method as an exception and its uncommitted transaction is rolled
 * back; PostgresErrorText turns such an exception into a message for the operator.
 */
#include "ledger/postgres/postgres_ledger.h"

#include <pqxx/pqxx>

#include <algorithm>

#include "ledger/ledger_text.h"
#include "ledger/pool_rules.h"
#include "ledger/postgres/postgres_schema.h"
#include "ledger/record_fields.h"

namespace quenlor::ledger {

namespace {

// A server that does not answer must not hold the window or a burn for minutes.
constexpr const char* kDefaultConnectTimeout = "connect_timeout=5";

// What a page reads of a pool row (a bench may read no claim token): PoolRow's columns with no
// claim.
constexpr const char* kPoolReadColumns =
    "serial, state, bench, operator, address, port, model, changed, reason, box_id, '', 0";

// Adds the default timeout in the syntax the location uses, and leaves a location that names its
// own alone. A keyword string host=db gains a space and connect_timeout=5; a URI gains
// ?connect_timeout=5, or &connect_timeout=5 when it already has a query such as ?sslmode=require.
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
    // Outside a transaction each SET holds for the whole session at once; inside one, a rollback
    // would undo it. The values are milliseconds, and a negative limit becomes 0, which PostgreSQL
    // takes as no limit.
    pqxx::nontransaction session(connection);
    session.exec("SET lock_timeout = " + std::to_string(std::max(0, limits.LockTimeoutMs)));
    session.exec("SET statement_timeout = " +
                 std::to_string(std::max(0, limits.StatementTimeoutMs)));
    session.exec("SET idle_in_transaction_session_timeout = " +
                 std::to_string(std::max(0, limits.IdleInTransactionMs)));
}

// Passes the fields on by position, so the query must select RecordColumnList() and nothing else.
// A null column throws, as a string cannot hold it.
LedgerRecord ReadRecord(const pqxx::row& row) {
    std::vector<std::string> values;
    for (const pqxx::field& field : row) {
        values.push_back(field.as<std::string>());
    }
    return RecordFromValues(values);
}

// The positions are those of kPoolReadColumns, where box_id follows changed and reason: the box is
// therefore made of columns 4, 5, 6 and 9. Columns 10 and 11 are the constants standing there for
// the claim, so a row read this way never shows who holds it.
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

// The condition becomes part of the SQL text, so callers give fixed text and pass any value as a
// $1 parameter.
std::string SelectRead(const std::string& where) {
    return std::string("SELECT ") + kPoolReadColumns + " FROM quenlor_pool WHERE " + where;
}

// Every change goes through the owner's functions (quenlor_api.*), for the owner's login as for
// a bench's, so both run the one path the server checks: the server applies the pool's rules
// (quenlor_transitions), names the bench by its login and stamps its own time.
class PostgresLedger final : public Ledger {
  public:
    // The claim token is made once for each object and sent with its changes; by it the server
    // tells this object's reservations and leases from those of another ledger, even one under the
    // same login.
    PostgresLedger(const std::string& url, Clock clock, const ServerLimits& limits)
        : connection_(WithConnectTimeout(url)), clock_(std::move(clock)), claim_(NewClaimToken()) {
        BoundWaits(connection_, limits);
        pqxx::work create(connection_);
        PreparePostgresSchema(create);
        create.commit();
    }

    // One transaction for the whole list: if one record fails, none of them and none of their pool
    // changes is kept. A pool change the rules refuse is no failure, though: the server ignores
    // the result of that step and the record stays.
    void AddRecords(const std::vector<RecordChange>& records) override {
        pqxx::work add(connection_);
        for (const RecordChange& each : records) {
            const LedgerRecord& r = each.Record;
            const std::vector<std::string> v = RecordValues(r, Flags::Digits);
            // The words quenlor_api.record accepts; it raises an error on others. Whatever is not
            // None, Release or Hold goes as mark_burnt, so a new PoolChange needs its own arm
            // here.
            const std::string change = each.Change == PoolChange::None      ? "none"
                                       : each.Change == PoolChange::Release ? "release"
                                       : each.Change == PoolChange::Hold    ? "hold"
                                                                            : "mark_burnt";
            // $1 to $5 are the caller and the change, $6 to $21 the sixteen record values in field
            // order. They travel as text, so the two numbers and the flag are cast to the types
            // FillRecordParts declares. A new record field needs another placeholder and another
            // v[i] here.
            add.exec_params(
                "SELECT quenlor_api.record($1, $2, $3, $4, $5, $6, $7, $8, $9::integer, $10, "
                "$11::integer, $12, $13, $14, $15, $16, $17::boolean, $18, $19, $20, $21)",
                claim_, bench_, operator_, ClockSeconds(), change, v[0], v[1], v[2], v[3], v[4],
                v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
        }
        add.commit();
    }

    PoolImport ImportSerials(const std::vector<std::string>& serials) override {
        pqxx::work import(connection_);
        // A PostgreSQL array literal: two serials A and B give {"A","B"}, and an empty list gives
        // {}, for which all four counts are 0. A serial listed twice is added once and then
        // counted as Already.
        std::string array = "{";
        for (const std::string& serial : serials) {
            array.append(array.size() > 1 ? ",\"" : "\"").append(PoolKey(serial)).append("\"");
        }
        // PostgreSQL counts array elements from 1; the order is that of the function's RETURN:
        // added, already, clash, bad.
        const pqxx::row counts = import.exec_params1(
            "SELECT c[1], c[2], c[3], c[4] FROM quenlor_api.import($1::text[]) c", array + "}");
        import.commit();
        PoolImport result;
        result.Added = counts[0].as<int>();
        result.Already = counts[1].as<int>();
        result.MacClash = counts[2].as<int>();
        result.BadMac = counts[3].as<int>();
        return result;
    }

    // May return fewer serials than asked, or none: the server first frees aged reservations where
    // the rules allow it, then takes free rows in id order and passes over those another session
    // has locked. With 5 asked and 3 free, the caller gets 3.
    std::vector<std::string> ReserveSeveral(int count) override {
        pqxx::work take(connection_);
        std::vector<std::string> taken;
        for (const pqxx::row& row :
             take.exec_params("SELECT quenlor_api.take($1, $2, $3, $4, $5)", claim_, bench_,
                              operator_, ClockSeconds(), count)) {
            taken.push_back(row[0].as<std::string>());
        }
        take.commit();
        return taken;
    }

    std::optional<std::string> ReserveHeld(const BoxRef& box) override {
        if (box.BoxId.empty()) {
            return std::nullopt;
        }
        pqxx::work take(connection_);
        const pqxx::row found = take.exec_params1(
            "SELECT quenlor_api.take_held($1, $2, $3, $4, $5, $6, $7, $8)", claim_, bench_,
            operator_, ClockSeconds(), box.Address, box.Port, box.Model, box.BoxId);
        take.commit();
        // NULL means that no sent or held serial of this box could be taken.
        return found[0].is_null() ? std::nullopt
                                  : std::optional<std::string>(found[0].as<std::string>());
    }

    // Holder is the row as the server read it just before the claim step, so after a success it
    // still shows the previous state and bench, and after a refusal it shows what stood in the
    // way. A serial that is not in the pool returns no row, and the claim keeps its default
    // values.
    SerialClaim ClaimSerial(const std::string& serial, const BoxRef& box) override {
        pqxx::work work(connection_);
        const pqxx::result found =
            work.exec_params("SELECT * FROM quenlor_api.claim($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                             claim_, bench_, operator_, ClockSeconds(), PoolKey(serial),
                             box.Address, box.Port, box.Model, box.BoxId);
        work.commit();
        SerialClaim claim;
        if (!found.empty()) {
            const pqxx::row& row = found[0];
            const auto text = [&](int i) { return row[i].as<std::string>(); };
            PoolEntry& e = claim.Holder;
            e.Serial = text(1);
            e.State = ParsePoolState(text(2));
            e.Bench = text(3);
            e.Operator = text(4);
            e.Box = BoxRef{text(5), row[6].as<int>(), text(7), text(10)};
            e.Time = text(8);
            e.Reason = text(9);
            claim.Outcome =
                row[0].as<bool>() ? SerialClaim::Result::Claimed : ClaimRefusal(e.State);
        }
        return claim;
    }

    // True also for a serial the pool does not know; false when the rules refuse. The commit comes
    // before the return, so the send is on record before the caller can act on the answer.
    bool MarkSent(const std::string& serial, const BoxRef& box) override {
        pqxx::work work(connection_);
        const bool sent =
            work.exec_params1("SELECT quenlor_api.mark_sent($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                              claim_, bench_, operator_, ClockSeconds(), PoolKey(serial),
                              box.Address, box.Port, box.Model, box.BoxId)[0]
                .as<bool>();
        work.commit();
        return sent;
    }

    // Here and in Release the answer is dropped: a step the rules refuse changes nothing and goes
    // unreported.
    void MarkBurnt(const std::string& serial) override { StepAlone(serial, "mark_burnt", ""); }

    void Release(const std::string& serial) override { StepAlone(serial, "release", ""); }

    int ExpireReservations() override {
        pqxx::work expire(connection_);
        const int expired = expire
                                .exec_params1("SELECT quenlor_api.expire($1, $2, $3, $4)", claim_,
                                              bench_, operator_, ClockSeconds())[0]
                                .as<int>();
        expire.commit();
        return expired;
    }

    PoolCounts Counts() override {
        pqxx::read_transaction read(connection_);
        PoolCounts counts;
        // A state without rows does not appear in the result and adds nothing to the counts.
        for (const pqxx::row& row :
             read.exec("SELECT state, COUNT(*) FROM quenlor_pool GROUP BY state")) {
            AddCount(counts, ParsePoolState(row[0].as<std::string>()), row[1].as<long long>());
        }
        return counts;
    }

    // Sent serials are listed whatever their age, so one whose burn is still running appears as
    // well.
    std::vector<PoolEntry> Held() override {
        pqxx::read_transaction read(connection_);
        std::vector<PoolEntry> held;
        for (PoolRow& row :
             ReadRows(read.exec(SelectRead("state IN ('sent', 'held') ORDER BY id")))) {
            held.push_back(std::move(row.Entry));
        }
        return held;
    }

    bool ReleaseHeld(const std::string& serial, const std::string& reason) override {
        return StepAlone(serial, "release_held", reason);
    }

    bool Retire(const std::string& serial, const std::string& reason) override {
        return StepAlone(serial, "retire", reason);
    }

    // Taking a lease this object already holds succeeds and restarts its lifetime. False means
    // another token holds it and it has not lapsed.
    bool TakeLease(const std::string& key) override {
        pqxx::work work(connection_);
        const bool taken = work.exec_params1("SELECT quenlor_api.take_lease($1, $2, $3)", claim_,
                                             ClockSeconds(), key)[0]
                               .as<bool>();
        work.commit();
        return taken;
    }

    // Matches on the claim token, so a lease that has lapsed and passed to another ledger is left
    // untouched.
    void DropLease(const std::string& key) override {
        pqxx::work work(connection_);
        work.exec_params("SELECT quenlor_api.drop_lease($1, $2)", claim_, key);
        work.commit();
    }

    // One entry for each serial asked, in the same order, with nullopt where the pool has no such
    // row; callers can pair the two lists by index.
    std::vector<std::optional<PoolEntry>> PoolEntries(
        const std::vector<std::string>& serials) override {
        pqxx::read_transaction read(connection_);
        std::vector<std::optional<PoolEntry>> entries;
        for (const std::string& serial : serials) {
            const pqxx::result found = read.exec_params(SelectRead("serial = $1"), PoolKey(serial));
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

    // The server fills serial_key with upper(serial), so PoolKey has to yield that same form for a
    // record to be found.
    std::optional<LedgerRecord> FindSucceeded(const std::string& serial) override {
        return LatestSucceeded("serial_key", PoolKey(serial));
    }

    std::optional<LedgerRecord> FindSucceededForBox(const std::string& boxId) override {
        // Without this test, an empty id would match the records of all boxes that have none.
        return boxId.empty() ? std::nullopt : LatestSucceeded("box_id", boxId);
    }

    // The start is inclusive, and the records come in the order they were added, not sorted by
    // time.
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
            // An aggregate without GROUP BY returns one row even when nothing matches, as
            // exec_params1 requires. BOOL_OR is then null, hence Unused; one failed and one
            // succeeded record give true, hence Burnt; failures alone give false, hence Failed. A
            // serial with only invalid-serial records stays Unused.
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
    // A test's stand-in clock, which the server heeds only from a login that owns the tables;
    // 0: the server's now(), which every bench shares.
    long long ClockSeconds() const { return clock_ ? UnixSeconds(clock_) : 0; }

    // One step on one serial in a transaction of its own.
    bool StepAlone(const std::string& serial, const char* step, const std::string& reason) {
        pqxx::work work(connection_);
        const bool done = work.exec_params1("SELECT quenlor_api.step($1, $2, $3, $4, $5, $6, $7)",
                                            claim_, bench_, operator_, ClockSeconds(),
                                            PoolKey(serial), std::string(step), reason)[0]
                              .as<bool>();
        work.commit();
        return done;
    }

    // The column name goes into the SQL text, so it must be a constant of this class; the value
    // goes in as $1. The highest id, the last record added, counts as the latest.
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

    // A pqxx connection carries one transaction at a time, so a method must not call another that
    // opens its own while its transaction is still alive.
    pqxx::connection connection_;
    Clock clock_;
    std::string claim_;
};

}  // namespace

std::unique_ptr<Ledger> OpenPostgresLedger(const std::string& url, Clock clock,
                                           const ServerLimits& limits) {
    return std::make_unique<PostgresLedger>(url, std::move(clock), limits);
}

// The limits should be those the ledger was opened with, since their numbers are quoted to the
// operator. The original error text is kept at the end of each message.
std::string PostgresErrorText(const std::exception& error, const ServerLimits& limits) {
    const std::string what = error.what();
    const auto* sql = dynamic_cast<const pqxx::sql_error*>(&error);
    // Only SQL errors carry a SQLSTATE; others leave it empty and pass over the three tests below.
    // 55P03 is a lock not available in time, 57014 a cancelled statement, 42501 a missing
    // privilege.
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
        // A failed connection has no SQLSTATE to go by here, so the wording is searched; text that
        // contains neither phrase, a translated one for instance, gets the general message.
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
