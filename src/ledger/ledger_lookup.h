#pragma once
// What the ledger says of one serial, for an operator reading a box.
#include <functional>
#include <optional>
#include <string>

#include "ledger/ledger.h"

namespace quenlor::ledger {

// The latest record of the serial (compared without letter case), whatever its outcome;
// nothing when no record names it. Throws LedgerError.
std::optional<LedgerRecord> LatestRecordOf(Ledger& ledger, const std::string& serial);

// The pool's free serials; nothing when the ledger could not answer.
std::optional<long long> FreeSerials(Ledger& ledger);

// A record's UTC time ("2026-12-15T09:22:44Z") in this computer's local time with its offset:
// "2026-12-15 17:22:44 +0800". A text of another form is returned as it is. Every time an
// operator reads (a question, a message, a table) goes through it; CSV and JSON keep UTC.
std::string LocalTimeText(const std::string& utcTime);

// How a text shows a record's time: LocalTimeText, or a stand-in in tests.
using TimeText = std::function<std::string(const std::string& utcTime)>;

}  // namespace quenlor::ledger
