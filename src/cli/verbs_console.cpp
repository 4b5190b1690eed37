#include "cli/cli_verbs.h"

namespace quenlor::cli {

void AddConsoleVerbs(CLI::App& /*app*/, VerbTable& /*verbs*/) {}

}  // namespace quenlor::cli
