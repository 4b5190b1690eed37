#pragma once
// Seam over RunCommand so that logic built on adb command lines can be tested with a
// scripted runner, without processes. Every runner is given each line's options (the child's
// environment, its time limit, the output cap): one that ignores them says so in its own code.
#include <string>

#include "link/run_command.h"

namespace quenlor {

class CommandRunner {
  public:
    virtual ~CommandRunner() = default;
    virtual CommandResult Run(const std::string& commandLine, const RunOptions& options) = 0;
    CommandResult Run(const std::string& commandLine) { return Run(commandLine, RunOptions{}); }
};

// Runs each line as a real child process. Stateless and safe to share between threads.
class SystemCommandRunner final : public CommandRunner {
  public:
    using CommandRunner::Run;
    CommandResult Run(const std::string& commandLine, const RunOptions& options) override {
        return RunCommand(commandLine, options);
    }
};

CommandRunner& SystemRunner();

// Runs each line on `inner` as a call of one operation, with that operation's token in its
// options: cancelling it ends this operation's children and no other's. A call that already
// carries a token (an operation run inside another) keeps it.
class OperationRunner final : public CommandRunner {
  public:
    // Both must outlive this runner.
    OperationRunner(CommandRunner& inner, const CancelToken& token)
        : inner_(inner), token_(token) {}
    using CommandRunner::Run;
    CommandResult Run(const std::string& commandLine, const RunOptions& options) override {
        if (options.Cancel != nullptr) {
            return inner_.Run(commandLine, options);
        }
        RunOptions own = options;
        own.Cancel = &token_;
        return inner_.Run(commandLine, own);
    }

  private:
    CommandRunner& inner_;
    const CancelToken& token_;
};

}  // namespace quenlor
