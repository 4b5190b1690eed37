#include "cli/cli_verbs.h"

namespace quenlor::cli {

void AddDiscoveryVerbs(CLI::App& /*app*/, VerbTable& /*verbs*/) {}

}  // namespace quenlor::cli
