#pragma once
// Runs quenlor-cli as a child with an argument vector in a folder of the test's choosing and
// keeps its two output streams apart.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quenlor::test {

struct CliResult {
    int ExitCode = -1;  // -1 when it could not be started or did not exit normally
    std::string Out;
    std::string Err;
};

CliResult RunCli(const std::vector<std::string>& args, const std::string& workingDir);

// Any program so; with a term, its standard error is a terminal of that TERM (Err is what
// the terminal was sent, its line ends as the terminal's "\r\n").
CliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingDir, const std::optional<std::string>& term);

// Any program so, its standard output the descriptor `stdoutFd` (/dev/full, a pipe whose reader
// is closed); Out stays empty.
CliResult RunProgramWithStdout(const std::string& program, const std::vector<std::string>& args,
                               const std::string& workingDir, int stdoutFd);

// Starts quenlor-cli without waiting, in a process group of its own (a signal to the group
// reaches its adb children too): standard output to `outPath`, standard error to
// `outPath` + ".err". `wrapper` starts it (faketime, say); `environmentChanges` ("NAME=VALUE")
// replace their names' entries. -1 when it could not be started.
pid_t StartCli(const std::vector<std::string>& args, const std::string& workingDir,
               const std::string& outPath, const std::vector<std::string>& wrapper = {},
               const std::vector<std::string>& environmentChanges = {});

// The child's exit code, or minus the signal that ended it.
int WaitExit(pid_t child);

}  // namespace quenlor::test
