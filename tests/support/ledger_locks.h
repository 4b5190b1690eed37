#pragma once
// Whether this process still holds SQLite's locks on a ledger it has open. Closing any
// descriptor of a file drops every POSIX record lock the process holds on it, so a stray
// open-and-close of the ledger's files by anything but SQLite leaves another process free to
// take the ledger for unused and remove its write-ahead log under us.
#include <string>

namespace quenlor::test {

// Asked from a child process, as another program would see it: some other process holds a
// lock on the ledger's shared-memory file (PATH-shm). SQLite keeps one there for as long as a
// connection in write-ahead-log mode is open.
bool LedgerLockedByThisProcess(const std::string& ledgerPath);

}  // namespace quenlor::test
