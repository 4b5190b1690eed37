#pragma once
// A scripted bench of simulated boxes for the station's rounds and the window's station: no
// process, no network. Safe from several threads once scripted.
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fake_link.h"
#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor::test {

// `adb devices` listing the lines given.
inline std::string Listed(const std::string& lines) {
    return "List of devices attached\n" + lines + "\n\n";
}

inline std::string EndpointOf(const RunOptions& options) {
    for (const std::string& entry : options.Environment) {
        if (entry.rfind("ANDROID_SERIAL=", 0) == 0) {
            return entry.substr(15);
        }
    }
    return {};
}

// Two boxes answering as EC6108V9 on port 5555; every line writing to the failing one is
// closed, as a box pulled out mid-write. `adb devices` prints what the test sets.
class ScriptedBench final : public CommandRunner, public Prober {
  public:
    ScriptedBench(std::string good, std::string failing)
        : good_(std::move(good)), failing_(std::move(failing)) {
        inner_.Answer("getprop ro.build.equipment", "EC6108V9\n");
    }

    // What `adb devices` prints from now on.
    void SetDevices(const std::string& output) {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_ = output;
    }
    // A box whose power is cut answers nothing, though adb may go on listing it.
    void SetPowered(const std::string& address, bool powered) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (powered) {
            unpowered_.erase(address);
        } else {
            unpowered_.insert(address);
        }
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

    using CommandRunner::Run;
    CommandResult Run(const std::string& line, const RunOptions& options) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
            if (line == "adb devices") {
                return {devices_, true};
            }
        }
        if (EndpointOf(options) == failing_ + ":5555" && line.find("dd of=") != std::string::npos) {
            return {"error: closed\n", true};
        }
        return inner_.Run(line, options);
    }

    bool ProbeTcpPort(const std::string& address, int port, int) override {
        return port == 5555 && PingHost(address, 0);
    }
    bool PingHost(const std::string& address, int) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return (address == good_ || address == failing_) && unpowered_.count(address) == 0;
    }

  private:
    const std::string good_;
    const std::string failing_;
    mutable std::mutex mutex_;
    test::FakeRunner inner_;  // safe from several threads once scripted
    std::string devices_ = "List of devices attached\n\n";
    std::vector<std::string> lines_;
    std::set<std::string> unpowered_;
};

}  // namespace quenlor::test
