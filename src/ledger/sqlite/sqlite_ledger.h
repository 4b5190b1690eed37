#pragma once
#include <memory>
#include <string>

#include "ledger/ledger.h"

namespace quenlor::ledger {

// The ledger in one SQLite file (WAL), shared by the processes of one bench.
std::unique_ptr<Ledger> OpenSqliteLedger(const std::string& path, Clock clock);

}  // namespace quenlor::ledger
