#pragma once
// The SQLite ledger's tables: made in a new file, or brought up from any earlier version, in
// the caller's transaction. Throws LedgerError for a file of a later version.
#include <SQLiteCpp/SQLiteCpp.h>

namespace quenlor::ledger {

void CreateOrUpgradeSqliteSchema(SQLite::Database& db);

}  // namespace quenlor::ledger
