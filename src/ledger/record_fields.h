#pragma once
// The record's fields in one table: their names in order (the CSV header, the JSON keys, the
// terminal table's heading, both SQL column lists) and their values as text. Every form the
// ledger writes or reads goes through here, so a new field is added in one place.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "ledger/ledger.h"

namespace quenlor::ledger {

// The twelve fields of the first version, then the ones added since; older journals and CSV
// files hold the first twelve or fifteen only.
inline constexpr std::array<const char*, 16> kRecordFieldNames = {
    "time",         "bench",   "address",      "port",   "model", "recipe",   "serial",
    "mac",          "outcome", "verification", "detail", "reuse", "operator", "previous_serial",
    "previous_mac", "box_id"};
inline constexpr std::size_t kFirstVersionFields = 12;
inline constexpr std::size_t kSecondVersionFields = 15;

enum class FieldKind { Text, Number, Flag };
FieldKind RecordFieldKind(std::size_t field);

enum class Flags { Words, Digits };  // reuse as yes/no (CSV, tables) or 1/0 (SQL)

// Every field's value as text, in kRecordFieldNames order.
std::vector<std::string> RecordValues(const LedgerRecord& record, Flags flags = Flags::Words);
// The record of values in that order (twelve, fifteen or all); flags in any of their written forms
// (yes/no, 1/0, t/f, true/false).
LedgerRecord RecordFromValues(const std::vector<std::string>& values);
// The SQL backends' schema: its version, kept in the database, and the pool's columns as they
// read them back.
inline constexpr int kSchemaVersion = 3;
// A pool row whole (PoolRow): what it shows, then its claim and the claim's time.
inline constexpr const char* kPoolColumns =
    "serial, state, bench, operator, address, port, model, changed, reason, box_id, "
    "COALESCE(claim, ''), COALESCE(reserved_at, 0)";
// A pool event whole (PoolEventEntry).
inline constexpr const char* kPoolEventColumns =
    "time, serial, event, bench, operator, address, port, model, box_id, reason";

// "time, bench, ..., previous_mac": the SQL column list.
std::string RecordColumnList();

// "free" ... "retired" back to the state; Free for any other text.
PoolState ParsePoolState(const std::string& name);

// Adds n serials in `state` to the counts (sent ones count as held).
void AddCount(PoolCounts& counts, PoolState state, long long n);

}  // namespace quenlor::ledger
