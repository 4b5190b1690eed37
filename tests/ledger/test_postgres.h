#pragma once
// One PostgreSQL server for every case of a ledger test process; each case gets a database of
// its own.
#include "postgres_server.h"

namespace quenlor::ledger {

inline test::PostgresServer& Server() {
    static test::PostgresServer server;
    return server;
}

}  // namespace quenlor::ledger
