#pragma once
// Runs every line through the real Win32 runner and keeps the lines in the order sent.
#include <string>
#include <vector>

#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor::wintest {

class RecordingRunner final : public CommandRunner {
  public:
    CommandResult Run(const std::string& commandLine) override {
        Sent.push_back(commandLine);
        return RunCommandEx(commandLine);
    }
    CommandResult RunWith(const std::string& commandLine, const RunOptions& options) override {
        Sent.push_back(commandLine);
        return RunCommandEx(commandLine, options);
    }
    std::vector<std::string> Sent;
};

// Reachability without a network: the listed endpoints ("a.b.c.d:port") and pinged
// addresses answer, nothing else does.
class ListedProber final : public Prober {
  public:
    ListedProber(std::vector<std::string> open, std::vector<std::string> pinged)
        : open_(std::move(open)), pinged_(std::move(pinged)) {}
    bool ProbeTcpPort(const std::string& address, int port, int /*timeoutMs*/) override {
        return Has(open_, address + ":" + std::to_string(port));
    }
    bool PingHost(const std::string& address, int /*timeoutMs*/) override {
        return Has(pinged_, address);
    }

  private:
    static bool Has(const std::vector<std::string>& list, const std::string& item) {
        for (const auto& entry : list) {
            if (entry == item) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> open_;
    std::vector<std::string> pinged_;
};

}  // namespace quenlor::wintest
