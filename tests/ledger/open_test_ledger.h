#pragma once
// How the ledger's tests and their child program open a ledger: "journal:PATH" opens the
// journal backend (which OpenLedger picks on Windows only), anything else goes to OpenLedger.
#include <memory>
#include <string>

#include "ledger/journal/journal_ledger.h"
#include "ledger/ledger.h"

namespace quenlor::ledger {

inline constexpr const char* kJournalPrefix = "journal:";

inline std::unique_ptr<Ledger> OpenTestLedger(const std::string& location, Clock clock = {}) {
    const std::string prefix = kJournalPrefix;
    if (location.compare(0, prefix.size(), prefix) == 0) {
        return OpenJournalLedger(location.substr(prefix.size()), std::move(clock));
    }
    return OpenLedger(location, std::move(clock));
}

}  // namespace quenlor::ledger
