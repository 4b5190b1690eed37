#pragma once
// Starts a program from an argument vector (never through a shell) and collects what it
// printed, for tests that drive real executables such as adb.
#include <string>
#include <vector>

namespace quenlor::test {

struct ProcessResult {
    std::string Output;  // standard output and standard error, in the order written
    int ExitCode = -1;   // -1 when the program could not be started or was killed
};

// argv[0] is looked up on PATH when it holds no slash. The child inherits this process's
// environment (so ANDROID_ADB_SERVER_PORT set by TestAdbServer reaches it).
ProcessResult RunProcess(const std::vector<std::string>& argv);

}  // namespace quenlor::test
