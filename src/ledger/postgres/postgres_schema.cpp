/*
 * Brings a PostgreSQL database to the tables, functions and rules this program works with, all
 * inside the caller's transaction. An empty database gets the version 1 tables first and then
 * climbs the same upgrade steps as an old one, so there is one path to the current layout. After
 * the tables, a fingerprint of the function and transition SQL is compared with the one stored in
 * quenlor_meta, and the SQL is run again only when they differ and the login may act as the
 * tables' owner. Nothing is committed here: a throw at any point leaves the database as it was
 * once the caller's transaction rolls back.
 */
#include "ledger/postgres/postgres_schema.h"

#include <string>

#include "ledger/ledger_text.h"
#include "ledger/postgres/postgres_functions.h"
#include "ledger/record_fields.h"

namespace quenlor::ledger {

namespace {

// Any fixed number: serialises the first use of an empty database by several benches.
constexpr long long kSchemaLockKey = 0x5155454e4c4f52;  // "QUENLOR"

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

// FNV-1a: whether the server's functions and rules are this program's.
std::string RulesFingerprint(const std::string& text) {
    unsigned long long hash = 1469598103934665603ULL;
    for (const char c : text) {
        // The cast stops a byte above 127 from being sign-extended where char is signed; without
        // it the same text could hash differently on two platforms, and their benches would
        // disagree about the rules. The multiplication wraps, which is well defined for an
        // unsigned type.
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return std::to_string(hash);
}

}  // namespace

void PreparePostgresSchema(pqxx::work& work) {
    // Taken before the first look at the tables and held until the transaction ends, since
    // PostgreSQL has no earlier unlock for this kind of lock. A second bench waits here and then
    // finds the finished tables instead of racing to create them.
    work.exec_params("SELECT pg_advisory_xact_lock($1)", kSchemaLockKey);
    // to_regclass gives NULL for an unknown name, whereas a plain cast to regclass would raise an
    // error and abort the whole transaction.
    if (!work.exec1("SELECT to_regclass('quenlor_meta') IS NOT NULL")[0].as<bool>()) {
        if (!work.exec1("SELECT has_schema_privilege(current_schema(), 'CREATE')")[0].as<bool>()) {
            // A bench's login before the owner's first open: the raw "permission denied
            // for schema public" would tell the operator nothing.
            throw LedgerError(kMsgNotCreated);
        }
        work.exec(kPostgresSchema);
        // Stored as 1, not kSchemaVersion, so that the upgrades below run on a new database too:
        // it passes through kVersion2 and kVersion3 and ends at 3.
        work.exec("INSERT INTO quenlor_meta VALUES ('schema_version', '1')");
    }
    // exec1 throws unless exactly one row comes back, so a quenlor_meta without its schema_version
    // row stops the opening here.
    const std::string version =
        work.exec1("SELECT value FROM quenlor_meta WHERE key = 'schema_version'")[0]
            .as<std::string>();
    if (version == "1") {
        work.exec(kVersion2);
    }
    // `version` still holds the text read at the start, so "1" runs both steps in order and "2"
    // only this one. The number is written after the last step, in the same transaction, so it
    // can't run ahead of the tables.
    if (version == "1" || version == "2") {
        work.exec(kVersion3);
        work.exec_params("UPDATE quenlor_meta SET value = $1 WHERE key = 'schema_version'",
                         std::to_string(kSchemaVersion));
    } else if (version != std::to_string(kSchemaVersion)) {
        // Reached by any text other than 1, 2 or the current number, such as "4" left by a newer
        // program; its tables are refused rather than altered.
        throw LedgerError("schema version " + version + ", this program knows " +
                          std::to_string(kSchemaVersion));
    }
    // Hashed as one text, so a change in either the functions or the transition rows makes the
    // fingerprint differ and both are installed together.
    const std::string rules = PostgresFunctionsSql() + PostgresTransitionRows();
    const std::string fingerprint = RulesFingerprint(rules);
    // exec rather than exec1, because a database just created has no 'rules' row yet and an empty
    // result is a normal answer.
    const pqxx::result current = work.exec("SELECT value FROM quenlor_meta WHERE key = 'rules'");
    if (!current.empty() && current[0][0].as<std::string>() == fingerprint) {
        return;
    }
    // MEMBER also holds for a login that belongs to the owning role, not just for the owner
    // itself.
    const bool owner = work.exec1(
                               "SELECT pg_has_role(current_user, relowner, 'MEMBER') FROM "
                               "pg_class WHERE oid = 'quenlor_meta'::regclass")[0]
                           .as<bool>();
    if (!owner) {
        // No stored fingerprint means the functions were never installed, and this login can't
        // install them.
        if (current.empty()) {
            throw LedgerError(kMsgNotCreated);
        }
        return;  // another version's rules: the server's own stand
    }
    // Also runs over the functions and rows of earlier rules, so this SQL has to work on a
    // database that already has them.
    work.exec(rules);
    // Inserts the fingerprint the first time and replaces it afterwards. Sharing the transaction
    // with the rules keeps it from naming functions that were not installed.
    work.exec_params(
        "INSERT INTO quenlor_meta VALUES ('rules', $1) "
        "ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value",
        fingerprint);
}

}  // namespace quenlor::ledger
