// quenlor-cli: the verbs and their command line live in the quenlor_cli_verbs library, which
// the build-time writer of the manual page shares; CLI11's heavy headers compile there once.
#include "cli/run_cli.h"

int main(int argc, char** argv) {
    return quenlor::cli::RunCli(argc, argv);
}
