#pragma once
// quenlor-cli's whole run, without CLI11's headers for its caller.

namespace quenlor::cli {

// Parses the command line, runs the verb it names and returns the exit code (kExit*).
int RunCli(int argc, char** argv);

}  // namespace quenlor::cli
