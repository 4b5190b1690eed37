#pragma once
// Shared pieces of the burn end-to-end tests: one adb server per test process, a runner that
// records what it runs through the real one, and what a box's shell receives for a line.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "link/command_line.h"
#include "link/command_runner.h"
#include "recording_runner.h"
#include "run_process.h"
#include "simulated_boxes.h"
#include "test_adb_server.h"

namespace quenlor::test {

// Started once per process before the first test and stopped after the last; every adb the
// tests start (also through the production runner) talks to it.
class AdbServerEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override { server_ = std::make_unique<TestAdbServer>(); }
    void TearDown() override { server_.reset(); }
    static bool Started() { return server_ && server_->Started(); }

  private:
    static inline std::unique_ptr<TestAdbServer> server_;
};

// Registered here, once for the whole executable, however many of its files include this:
// a second registration would start a second server over the first, whose end then took the
// process's port away, and every adb afterwards went to the machine's shared server.
[[maybe_unused]] inline ::testing::Environment* const kAdbServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new AdbServerEnvironment);

inline BoxSpec Box(std::string address, std::vector<int> ports) {
    BoxSpec spec;
    spec.Address = std::move(address);
    spec.Ports = std::move(ports);
    return spec;
}

// quenlor-cli run as a program with these arguments.
inline ProcessResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), std::string(QUENLOR_BIN_DIR) + "/quenlor-cli");
    return RunProcess(args);
}

}  // namespace quenlor::test
