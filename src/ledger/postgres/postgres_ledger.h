#pragma once
#include <memory>
#include <string>

#include "ledger/ledger.h"

namespace quenlor::ledger {

// The ledger on a PostgreSQL server (libpq's URI form), shared by many benches.
std::unique_ptr<Ledger> OpenPostgresLedger(const std::string& url, Clock clock);

}  // namespace quenlor::ledger
