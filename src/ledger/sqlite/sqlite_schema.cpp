/*
 * Brings a SQLite file to the table layout this program works with, whether the file is new or was
 * written by an earlier version. The version number kept in the meta table picks the path, and the
 * SQL texts below run in a fixed order, with the steps for old files placed around the common
 * CREATE statements. Those say IF NOT EXISTS, so they leave existing tables as they are. Indexes
 * on box_id wait until the column is there, and the version number is written last.
 */
#include "ledger/sqlite/sqlite_schema.h"

#include <array>
#include <string>

#include "ledger/ledger.h"
#include "ledger/record_fields.h"

namespace quenlor::ledger {

namespace {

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
  reason TEXT NOT NULL DEFAULT '', mac_key TEXT NOT NULL DEFAULT '',
  box_id TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS pool_by_state ON pool (state, id);
CREATE INDEX IF NOT EXISTS pool_by_mac ON pool (mac_key);
CREATE TABLE IF NOT EXISTS records (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  time TEXT NOT NULL, bench TEXT NOT NULL, address TEXT NOT NULL, port INTEGER NOT NULL,
  model TEXT NOT NULL, recipe INTEGER NOT NULL, serial TEXT NOT NULL, serial_key TEXT NOT NULL,
  mac TEXT NOT NULL, outcome TEXT NOT NULL, verification TEXT NOT NULL, detail TEXT NOT NULL,
  reuse INTEGER NOT NULL, operator TEXT NOT NULL DEFAULT '',
  previous_serial TEXT NOT NULL DEFAULT '', previous_mac TEXT NOT NULL DEFAULT '',
  box_id TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS records_by_serial ON records (serial_key, outcome);
CREATE INDEX IF NOT EXISTS records_by_time ON records (time);
CREATE TRIGGER IF NOT EXISTS records_no_update BEFORE UPDATE ON records
  BEGIN SELECT RAISE(ABORT, 'burn records are never changed'); END;
CREATE TRIGGER IF NOT EXISTS records_no_delete BEFORE DELETE ON records
  BEGIN SELECT RAISE(ABORT, 'burn records are never deleted'); END;
CREATE TABLE IF NOT EXISTS pool_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, serial TEXT NOT NULL,
  event TEXT NOT NULL, bench TEXT NOT NULL, operator TEXT NOT NULL, address TEXT NOT NULL,
  port INTEGER NOT NULL, model TEXT NOT NULL, reason TEXT NOT NULL,
  box_id TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS pool_events_by_serial ON pool_events (serial, id);
CREATE TABLE IF NOT EXISTS leases (key TEXT PRIMARY KEY, holder TEXT NOT NULL,
  taken_at INTEGER NOT NULL);
)sql";

// On columns that older versions lack: made once every table has them.
constexpr const char* kSqliteIndexes = R"sql(
CREATE INDEX IF NOT EXISTS pool_by_box ON pool (box_id, state);
CREATE INDEX IF NOT EXISTS records_by_box ON records (box_id, outcome);
)sql";

// Version 3 binds serials and records to the box's hardware identity; rows from before have
// none, and keep the meaning they had (no box is handed them by itself).
constexpr std::array<const char*, 3> kBoxIdTables = {"pool", "records", "pool_events"};

// Version 1 knew three pool states (a CHECK that SQLite cannot alter: the table is rebuilt)
// and twelve record fields.
constexpr const char* kFromVersion1 = R"sql(
ALTER TABLE pool RENAME TO pool_v1;
DROP INDEX IF EXISTS pool_by_state;
)sql";
// Runs after kSqliteSchema, which makes the new pool that the rows are copied into, ids included.
// The mac_key is the serial from its 21st character on: a serial of 32 characters gives its last
// 12, one of 20 or fewer an empty string. The old records table outlives the CREATE, so its
// columns are added here; ADD COLUMN does not fire the update trigger.
constexpr const char* kFromVersion1After = R"sql(
INSERT INTO pool (id, serial, state, reserved_at, mac_key)
  SELECT id, serial, state, reserved_at, substr(serial, 21) FROM pool_v1;
DROP TABLE pool_v1;
ALTER TABLE records ADD COLUMN operator TEXT NOT NULL DEFAULT '';
ALTER TABLE records ADD COLUMN previous_serial TEXT NOT NULL DEFAULT '';
ALTER TABLE records ADD COLUMN previous_mac TEXT NOT NULL DEFAULT '';
)sql";

// Looks before adding, because SQLite refuses a duplicate column. After an upgrade from version 1,
// pool has just been made with box_id while records still lacks it. A table name cannot be bound
// as a parameter in ALTER TABLE, so it is pasted into the SQL and must stay a constant.
void AddBoxIdColumn(SQLite::Database& db, const char* table) {
    SQLite::Statement columns(
        db, std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = 'box_id'");
    if (!columns.executeStep()) {
        db.exec(std::string("ALTER TABLE ") + table +
                " ADD COLUMN box_id TEXT NOT NULL DEFAULT ''");
    }
}

}  // namespace

// Begins no transaction of its own: a failure between two steps is undone only by the caller's
// rollback.
void CreateOrUpgradeSqliteSchema(SQLite::Database& db) {
    // 0 stands for a file without a version row, which is treated as new.
    int found = 0;
    if (db.tableExists("meta")) {
        SQLite::Statement version(db, "SELECT value FROM meta WHERE key = 'schema_version'");
        found = version.executeStep() ? version.getColumn(0).getInt() : 0;
    }
    if (found != 0 && (found < 1 || found > kSchemaVersion)) {
        throw LedgerError("schema version " + std::to_string(found) + ", this program knows " +
                          std::to_string(kSchemaVersion));
    }
    // The old pool has to move away first, or CREATE TABLE IF NOT EXISTS would keep it with its
    // old CHECK. Its index follows the renamed table and would keep the name pool_by_state taken.
    if (found == 1) {
        db.exec(kFromVersion1);
    }
    db.exec(kSqliteSchema);
    if (found == 1) {
        db.exec(kFromVersion1After);
    }
    if (found != 0 && found < 3) {
        for (const char* table : kBoxIdTables) {
            AddBoxIdColumn(db, table);
        }
    }
    db.exec(kSqliteIndexes);
    if (found == 0) {
        db.exec("INSERT OR IGNORE INTO meta VALUES ('schema_version', '" +
                std::to_string(kSchemaVersion) + "')");
    } else if (found != kSchemaVersion) {
        db.exec("UPDATE meta SET value = '" + std::to_string(kSchemaVersion) +
                "' WHERE key = 'schema_version'");
    }
}

}  // namespace quenlor::ledger
