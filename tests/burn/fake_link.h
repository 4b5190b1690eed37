#pragma once
// Scripted stand-ins for the command runner and the probes: they record every line and
// probe, and answer from a small script.
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor::test {

// What a box that holds nothing yet answers to a partition read through od (the read of what
// it holds before the first write, and the read-back): zeros. Empty for any other line.
inline std::string BlankPartitionRead(const std::string& commandLine) {
    const std::size_t count = commandLine.find(" count=");
    if (count == std::string::npos || commandLine.find("| od ") == std::string::npos) {
        return {};
    }
    std::string dump;
    for (int n = std::stoi(commandLine.substr(count + 7)); n > 0; --n) {
        dump += " 00";
    }
    return dump + "\r\n";
}

class FakeRunner final : public CommandRunner {
  public:
    // The first rule whose text occurs in the line gives its output; otherwise the output is
    // empty. Connecting prints what adb prints on success, and a partition read zeros, unless
    // a rule says otherwise.
    void Answer(std::string whenLineHas, std::string output) {
        rules_.emplace_back(std::move(whenLineHas), std::move(output));
    }
    // An answer to this exact line, used once; such answers go before the rules, the earliest
    // unused first, so a line sent twice (a box's state in between) gets each in turn.
    void AnswerOnce(std::string line, std::string output) {
        once_.push_back({std::move(line), std::move(output), false});
    }
    void SetAdbMissing() { adbMissing_ = true; }
    // A line holding this text runs past its time limit.
    void Hang(std::string whenLineHas) { hangs_.push_back(std::move(whenLineHas)); }

    using CommandRunner::Run;
    CommandResult Run(const std::string& commandLine, const RunOptions& options) override {
        std::lock_guard lock(mutex_);
        environments_.push_back(options.Environment);
        limits_.push_back(options.TimeLimitMs);
        lines_.push_back(commandLine);
        if (adbMissing_) {
            return {};
        }
        for (Once& once : once_) {
            if (!once.Used && once.Line == commandLine) {
                once.Used = true;
                return {once.Output, true};
            }
        }
        for (const std::string& text : hangs_) {
            if (commandLine.find(text) != std::string::npos) {
                CommandResult timedOut{"", true};
                timedOut.TimedOut = true;
                return timedOut;
            }
        }
        for (const auto& [text, output] : rules_) {
            if (commandLine.find(text) != std::string::npos) {
                return {output, true};
            }
        }
        if (std::string blank = BlankPartitionRead(commandLine); !blank.empty()) {
            return {std::move(blank), true};
        }
        if (commandLine.rfind("adb connect ", 0) == 0) {
            return {"connected to " + commandLine.substr(12) + "\n", true};
        }
        if (commandLine == "adb get-state") {
            return {"device\n", true};
        }
        return {"", true};
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The extra environment and time limit of each line run with options, in order.
    std::vector<std::vector<std::string>> Environments() const {
        std::lock_guard lock(mutex_);
        return environments_;
    }
    std::vector<int> Limits() const {
        std::lock_guard lock(mutex_);
        return limits_;
    }

  private:
    struct Once {
        std::string Line;
        std::string Output;
        bool Used;
    };
    mutable std::mutex mutex_;
    std::vector<Once> once_;
    std::vector<std::pair<std::string, std::string>> rules_;
    std::vector<std::string> lines_;
    std::vector<std::vector<std::string>> environments_;
    std::vector<int> limits_;
    std::vector<std::string> hangs_;
    bool adbMissing_ = false;
};

class FakeProber final : public Prober {
  public:
    void Open(const std::string& address, int port) { open_.insert({address, port}); }

    bool ProbeTcpPort(const std::string& address, int port, int) override {
        probes_.push_back({address, port});
        return open_.count({address, port}) != 0;
    }
    bool PingHost(const std::string&, int) override { return false; }

    const std::vector<Endpoint>& Probes() const { return probes_; }

  private:
    std::set<Endpoint> open_;
    std::vector<Endpoint> probes_;
};

}  // namespace quenlor::test
