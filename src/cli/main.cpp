// quenlor-cli: the verbs and their command line live in the quenlor_cli_verbs library, which
// the build-time writer of the manual page shares; CLI11's heavy headers compile there once.
#include <csignal>

#include "cli/run_cli.h"
#include "text/standard_output.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A reader that goes away must not kill a burn before it is recorded: its writes fail with
    // EPIPE instead, and the run ends as it would have.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return quenlor::FinishStandardOutput("quenlor-cli", quenlor::cli::RunCli(argc, argv));
}
