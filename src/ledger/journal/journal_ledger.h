#pragma once
#include <memory>
#include <string>

#include "ledger/ledger.h"

namespace quenlor::ledger {

// The Windows ledger: an append-only journal in the CSV export's format, written under an OS
// file lock and flushed per record. The used-serial marks and the reuse check are read from
// it; it keeps no pool (HasPool is false; the pool's calls throw, MarkBurnt and Release do
// nothing).
std::unique_ptr<Ledger> OpenJournalLedger(const std::string& path, Clock clock);

}  // namespace quenlor::ledger
