#pragma once
// This computer's name, for the records' bench column, and the account's, for their operator.
#include <string>

namespace quenlor::ledger {

// Empty when the system does not say.
std::string HostName();
// The name of the account this process runs as; empty when the system does not say.
std::string LoginName();

}  // namespace quenlor::ledger
