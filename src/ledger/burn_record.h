#pragma once
// One burn attempt as the ledger records it, built from the write command's request and
// result, shared by the window and the command-line tool.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "burn/write_command.h"
#include "ledger/ledger.h"

namespace quenlor::ledger {

// "verified", "mismatch", "unverifiable", "off".
std::string VerificationName(Verification check);

// Time, model, recipe, port and MAC filled from the request; the serial as typed.
LedgerRecord MakeBurnRecord(const WriteRequest& request, const WriteResult& result,
                            const std::string& bench, std::chrono::system_clock::time_point time,
                            bool reuse);

// Takes the next free serial from the pool; one that a record shows burnt (typed by hand on
// another bench, say) is taken out of the pool instead of handed to a second box. Nothing when
// none is free. Throws LedgerError.
std::optional<std::string> ReserveUnburnt(Ledger& ledger);
// As above, up to `count` serials in pool order, taken in one transaction where the pool
// holds no serial a record shows burnt; fewer when fewer are free.
std::vector<std::string> ReserveUnburnt(Ledger& ledger, int count);

}  // namespace quenlor::ledger
