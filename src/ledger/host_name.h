#pragma once
// This computer's name, for the records' bench column.
#include <string>

namespace quenlor::ledger {

// Empty when the system does not say.
std::string HostName();

}  // namespace quenlor::ledger
