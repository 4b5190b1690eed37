#pragma once
// The ledger's schema on a PostgreSQL server: the tables, and the functions every bench calls
// in place of writing them. The functions look each change of a serial up in
// quenlor_transitions, which is filled from PoolTransitions(): the server refuses what the
// pool's one rule table does not allow, whatever a client sends.
#include <pqxx/pqxx>

namespace quenlor::ledger {

// Under an advisory lock: creates the tables when missing, upgrades older ones, and (re)makes
// the functions and the transition table when this program's rules differ from the server's,
// if this login owns the tables; a bench login finding no functions is refused in words.
void PreparePostgresSchema(pqxx::work& work);

}  // namespace quenlor::ledger
