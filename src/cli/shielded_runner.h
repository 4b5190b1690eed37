#pragma once
// The runner of the verbs that burn while Ctrl-C may come (batch, station).
#include <string>

#include "link/command_runner.h"

namespace quenlor::cli {

// Every adb child in a process group of its own: the terminal's Ctrl-C then stops the verb
// from starting boxes, but does not cut a running box's burn in half.
class ShieldedRunner final : public CommandRunner {
  public:
    using CommandRunner::Run;
    CommandResult Run(const std::string& commandLine, const RunOptions& options) override {
        RunOptions shielded = options;
        shielded.OwnProcessGroup = true;
        return SystemRunner().Run(commandLine, shielded);
    }
};

}  // namespace quenlor::cli
