#include "cli/cli_verbs.h"

namespace quenlor::cli {

void AddLinkVerbs(CLI::App& /*app*/, VerbTable& /*verbs*/) {}

}  // namespace quenlor::cli
