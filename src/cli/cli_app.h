#pragma once
// The whole command line of quenlor-cli in one CLI::App, built the same way for the program
// and for the build-time writer of its manual page and bash completion, so those cannot drift.
#include <CLI/CLI.hpp>

#include <string>
#include <utility>
#include <vector>

#include "cli/cli_verbs.h"

namespace quenlor::cli {

struct ExitStatus {
    int Code;
    std::string Meaning;
};

// Every verb, with its exit codes set as the verb's help footer.
void BuildCliApp(CLI::App& app, VerbTable& verbs);

// The exit codes a verb's help names (a verb without an entry gets the common three).
std::vector<ExitStatus> ExitStatusOf(const std::string& verb);

// Every code any verb returns, for the manual page's EXIT STATUS.
std::vector<ExitStatus> AllExitStatuses();

// "quenlor-cli: unknown verb: X" and the list of verbs, when the first argument names none;
// "quenlor-cli: unknown option: --X" when it is an option the tool does not have; empty when
// it names a verb or one of the tool's own options.
std::string UnknownVerbText(const CLI::App& app, int argc, const char* const* argv);

// The command line (program name first) with a leading "help [VERB...]" turned into
// "[VERB...] --help".
std::vector<std::string> HelpWordsAsOption(int argc, const char* const* argv);

// Whether --version stands anywhere before a "--".
bool AsksForVersion(const std::vector<std::string>& words);

}  // namespace quenlor::cli
