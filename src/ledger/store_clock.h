#pragma once
// The clock that every bench sharing a ledger file agrees on: the file's host, read off the
// modification time it gives a file beside the ledger when touched (on a network share the
// server stamps it). A bench's own clock may run minutes off and must not age another
// bench's reservations.
#include <string>

namespace quenlor::ledger {

// Seconds since 1970 on the host of the file at `ledgerPath` (its ".clock" companion is
// touched). Throws LedgerError when the companion cannot be touched.
long long StoreSeconds(const std::string& ledgerPath);

}  // namespace quenlor::ledger
