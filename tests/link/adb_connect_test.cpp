// AdbConnect through the real runner and probe, with a stand-in adb of the test's own
// first on PATH: it records its arguments and prints what the test asks for.
#include "link/adb_connect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "diagnostic_capture.h"
#include "loopback.h"

namespace quenlor {
namespace {

class StandInAdb : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quenlor-adb-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::filesystem::create_directory(folder_ / "bin");
        std::filesystem::create_directory(folder_ / "empty");
        const auto adb = folder_ / "bin" / "adb";
        std::ofstream(adb) << "#!/bin/sh\n"
                              "echo \"$*\" >> \"$QUENLOR_TEST_ADB_CALLS\"\n"
                              "printf '%s' \"$QUENLOR_TEST_ADB_OUTPUT\"\n";
        ::chmod(adb.c_str(), 0755);
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "/usr/bin:/bin";
        ::setenv("PATH", ((folder_ / "bin").string() + ":" + oldPath_).c_str(), 1);
        ::setenv("QUENLOR_TEST_ADB_CALLS", (folder_ / "calls").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        ::unsetenv("QUENLOR_TEST_ADB_CALLS");
        ::unsetenv("QUENLOR_TEST_ADB_OUTPUT");
        std::filesystem::remove_all(folder_);
    }
    std::string Calls() {
        std::ifstream file(folder_ / "calls");
        std::stringstream text;
        text << file.rdbuf();
        std::filesystem::remove(folder_ / "calls");
        return text.str();
    }

    test::DiagnosticCapture quiet_;
    std::filesystem::path folder_;
    std::string oldPath_;
};

TEST_F(StandInAdb, OutputDecidesOnceThePortIsOpen) {
    test::Listener box("127.71.2.1");
    const std::string target = box.Address() + ":" + std::to_string(box.Port());
    const struct {
        std::string output;
        AdbConnectOutcome outcome;
    } cases[] = {
        {"* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
         "connected to " +
             target + "\n",
         AdbConnectOutcome::Connected},
        {"already connected to " + target + "\n", AdbConnectOutcome::Connected},
        {"failed to connect\nunable to connect to " + target + ": Connection refused\n",
         AdbConnectOutcome::Refused},
        {"failed to connect to '" + target + "': Connection refused\n", AdbConnectOutcome::Refused},
        {"failed to authenticate to " + target + "\n", AdbConnectOutcome::Refused},
        {"connected to " + box.Address() + ":1\n", AdbConnectOutcome::Refused},
        {"", AdbConnectOutcome::Refused},
    };
    for (const auto& c : cases) {
        ::setenv("QUENLOR_TEST_ADB_OUTPUT", c.output.c_str(), 1);
        EXPECT_EQ(AdbConnect(box.Address(), box.Port(), SystemRunner(), SystemProbes()), c.outcome)
            << c.output;
        EXPECT_EQ(Calls(), "connect " + target + "\n") << c.output;
        EXPECT_EQ(AdbConnect(box.Address(), box.Port()), c.outcome) << c.output;
        Calls();
    }
}

TEST_F(StandInAdb, ClosedPortRunsNoAdb) {
    ::setenv("QUENLOR_TEST_ADB_OUTPUT", "connected to it\n", 1);
    const std::string address = "127.71.2.2";
    const int port = test::ClosedPort(address);
    EXPECT_EQ(AdbConnect(address, port, SystemRunner(), SystemProbes()),
              AdbConnectOutcome::PortClosed);
    EXPECT_NE(AdbConnect(address, port), AdbConnectOutcome::Connected);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "calls"));
}

TEST_F(StandInAdb, MissingAdbIsNoConnection) {
    test::Listener box("127.71.2.3");
    ::setenv("PATH", (folder_ / "empty").c_str(), 1);
    EXPECT_EQ(AdbConnect(box.Address(), box.Port(), SystemRunner(), SystemProbes()),
              AdbConnectOutcome::AdbNotStarted);
    EXPECT_NE(AdbConnect(box.Address(), box.Port()), AdbConnectOutcome::Connected);
}

}  // namespace
}  // namespace quenlor
