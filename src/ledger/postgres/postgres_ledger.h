#pragma once
#include <exception>
#include <memory>
#include <string>

#include "ledger/ledger.h"

namespace quenlor::ledger {

// The ledger on a PostgreSQL server (libpq's URI or keyword/value form), shared by many
// benches; every wait of its session bounded by `limits`.
std::unique_ptr<Ledger> OpenPostgresLedger(const std::string& url, Clock clock,
                                           const ServerLimits& limits);

// A server's refusal in the operator's words (the server's own text where none fits), on one
// line or more; the limits name the setting that ended a wait.
std::string PostgresErrorText(const std::exception& error, const ServerLimits& limits);

}  // namespace quenlor::ledger
