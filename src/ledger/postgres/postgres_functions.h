#pragma once
// The owner's functions on a PostgreSQL server, as this program writes them: the helpers that
// apply the pool's rules (quenlor_step) and the functions a bench may call (quenlor_api.*).
#include <string>

namespace quenlor::ledger {

// CREATE OR REPLACE of every function, the rules' constants in place, then their ownership
// given to the tables' owner and EXECUTE taken from PUBLIC.
std::string PostgresFunctionsSql();

// PoolTransitions() as the rows of quenlor_transitions (which it empties first).
std::string PostgresTransitionRows();

}  // namespace quenlor::ledger
