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
};

// Runs each line as a real child process. Stateless and safe to share between threads.
class SystemCommandRunner final : public CommandRunner {
  public:
    CommandResult Run(const std::string& commandLine) override { return RunCommandEx(commandLine); }
};

CommandRunner& SystemRunner();

}  // namespace quenlor
