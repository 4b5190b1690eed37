#include "cli/cli_verbs.h"

namespace quenlor::cli {

void AddSerialVerbs(CLI::App& /*app*/, VerbTable& /*verbs*/) {}

}  // namespace quenlor::cli
