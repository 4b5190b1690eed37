#include "cli/cli_verbs.h"

namespace quenlor::cli {

void AddBurnVerbs(CLI::App& /*app*/, VerbTable& /*verbs*/) {}

}  // namespace quenlor::cli
