#pragma once
// The batch's adb seams for the window's tests: a scripted runner whose lines can be held
// mid-burn, and probes that find every port open.
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "fake_link.h"
#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor::ui::testing {

// Every port is open; safe from the boxes' threads.
class OpenProber final : public Prober {
  public:
    bool ProbeTcpPort(const std::string&, int, int) override { return true; }
    bool PingHost(const std::string&, int) override { return true; }
};

// The scripted runner, whose lines holding a given text wait until released, or come back
// ended as a closing window ends its children.
class GateRunner final : public CommandRunner {
  public:
    test::FakeRunner Script;

    void Hold(std::string text) {
        const std::lock_guard lock(mutex_);
        held_ = std::move(text);
    }
    void Release() { Open(false); }
    void EndAll() { Open(true); }
    int Waiting() {
        const std::lock_guard lock(mutex_);
        return waiting_;
    }

    using CommandRunner::Run;
    CommandResult Run(const std::string& line, const RunOptions& options) override {
        {
            std::unique_lock lock(mutex_);
            if (!held_.empty() && line.find(held_) != std::string::npos && !ended_) {
                ++waiting_;
                changed_.notify_all();
                changed_.wait(lock, [&] { return held_.empty() || ended_; });
                --waiting_;
            }
            if (ended_) {
                CommandResult ended;
                ended.Ended = true;
                return ended;
            }
        }
        return Script.Run(line, options);
    }

  private:
    void Open(bool end) {
        {
            const std::lock_guard lock(mutex_);
            held_.clear();
            ended_ = end;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string held_;
    bool ended_ = false;
    int waiting_ = 0;
};

}  // namespace quenlor::ui::testing
