#pragma once
// An adb server of the test's own: a free port of its own, published through
// ANDROID_ADB_SERVER_PORT in this process's environment (so every adb started afterwards,
// by RunProcess or by the production RunCommand, talks to it), started on construction and
// killed on destruction, which puts back the variables it changed. Several test processes can
// each hold one at the same time, and one process several, nested.
#include <optional>
#include <string>
#include <vector>

#include "run_process.h"

namespace quenlor::test {

// Writes a new adb key pair, privateKey and privateKey + ".pub", with `adb keygen`; true when
// both are there.
bool MakeAdbKey(const std::string& privateKey);

class TestAdbServer {
  public:
    // privateKey: a key the server signs with besides its user's own (an adbkey file as
    // `adb keygen` writes it, published through ADB_VENDOR_KEYS); empty: only the user's own.
    explicit TestAdbServer(const std::string& privateKey = {});
    ~TestAdbServer();
    TestAdbServer(const TestAdbServer&) = delete;
    TestAdbServer& operator=(const TestAdbServer&) = delete;

    // True when `adb start-server` succeeded.
    bool Started() const { return started_; }
    int Port() const { return port_; }

    // Runs "adb" with these arguments against this server, e.g. Adb({"connect",
    // "127.0.50.1:5555"}).
    ProcessResult Adb(const std::vector<std::string>& args) const;
    // True once `adb devices` lists serial in state ("device", "unauthorized", ...), asking
    // for a few seconds; adb settles a box's state a moment after connect returns.
    bool AwaitState(const std::string& serial, const std::string& state) const;

  private:
    std::optional<std::string> previousPort_;
    std::optional<std::string> previousVendorKeys_;
    std::optional<std::string> vendorKeys_;  // as this server was started with
    int port_ = 0;
    bool started_ = false;
};

}  // namespace quenlor::test
