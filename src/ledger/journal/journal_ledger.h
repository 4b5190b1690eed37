#pragma once
#include <memory>
#include <string>

#include "ledger/ledger.h"

namespace quenlor::ledger {

// The ledger in one append-only journal file: the records in the CSV export's format, and the
// serial pool as rows of its own among them (journal_pool.h). Every change is one append under
// an exclusive lock on the file, flushed to the disk before the lock is released; readers take
// a shared lock. A line cut short by a crash is skipped. The Windows build's ledger (Debian has
// no SQLite or libpq for mingw); it builds on POSIX too.
std::unique_ptr<Ledger> OpenJournalLedger(const std::string& path, Clock clock);

}  // namespace quenlor::ledger
