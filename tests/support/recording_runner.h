#pragma once
// A runner that keeps every line with its options, in the order sent, and runs it through
// another runner (the real one unless told): what the tests and benchmarks compare with what a
// box or adb received. Safe to share between threads.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "link/command_runner.h"

namespace quenlor::test {

class RecordingRunner final : public CommandRunner {
  public:
    explicit RecordingRunner(CommandRunner& through = SystemRunner()) : through_(through) {}

    using CommandRunner::Run;
    CommandResult Run(const std::string& commandLine, const RunOptions& options) override {
        {
            std::lock_guard lock(mutex_);
            calls_.emplace_back(commandLine, options);
        }
        return through_.Run(commandLine, options);
    }

    std::vector<std::pair<std::string, RunOptions>> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> lines;
        for (const auto& call : calls_) {
            lines.push_back(call.first);
        }
        return lines;
    }

  private:
    CommandRunner& through_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, RunOptions>> calls_;
};

}  // namespace quenlor::test
