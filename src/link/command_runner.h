#pragma once
// Seam over RunCommandEx so that logic built on adb command lines can be tested with a
// scripted runner, without processes.
#include <string>

#include "link/run_command.h"

namespace quenlor {

class CommandRunner {
  public:
    virtual ~CommandRunner() = default;
    virtual CommandResult Run(const std::string& commandLine) = 0;
    // With per-call options (the child's environment, its time limit, the output cap). A
    // scripted runner that does not look at them may leave this as it is.
    virtual CommandResult RunWith(const std::string& commandLine, const RunOptions& options) {
        (void)options;
        return Run(commandLine);
    }
};

// Runs each line as a real child process. Stateless and safe to share between threads.
class SystemCommandRunner final : public CommandRunner {
  public:
    CommandResult Run(const std::string& commandLine) override { return RunCommandEx(commandLine); }
    CommandResult RunWith(const std::string& commandLine, const RunOptions& options) override {
        return RunCommandEx(commandLine, options);
    }
};

CommandRunner& SystemRunner();

}  // namespace quenlor
