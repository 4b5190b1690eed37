#pragma once
// Starting the helper programs of a benchmark (ip, fping) from an argument vector.
#include <string>
#include <vector>

namespace quenlor::bench {

// Runs argv (argv[0] looked up on PATH), its output discarded unless showOutput; returns the
// exit code, -1 when it could not start or was killed.
int RunQuietly(const std::vector<std::string>& argv, bool showOutput = false);

}  // namespace quenlor::bench
