#include "link/run_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_program.h"
#include "link/command_runner.h"

namespace quenlor {
namespace {

using test::ChildProgram;

TEST(RunCommand, JoinsStreamsAndKeepsBytesAsWritten) {
    struct Case {
        const char* mode;
        std::string expected;
    };
    const Case cases[] = {
        {"stderr", "only on standard error\r\r\n  "},
        {"interleave", "out0\nerr0\nout1\nerr1\nout2\nerr2\n"},
        {"zero", "abcghi"},  // bytes after the zero byte within its read are dropped
        {"stdin", "/dev/null"},
    };
    for (const auto& c : cases) {
        const CommandResult result = RunCommand(ChildProgram() + " " + c.mode);
        EXPECT_TRUE(result.Started) << c.mode;
        EXPECT_EQ(result.Output, c.expected) << c.mode;
    }
}

// Per call: the child's environment gets the entries on top of ours, a child past its limit is
// ended, and output past the cap is dropped while the child still runs to its end.
TEST(RunCommand, PerCallEnvironmentLimitAndCap) {
    ::setenv("QUENLOR_TEST_INHERITED", "kept", 1);
    RunOptions options;
    options.Environment = {"ANDROID_SERIAL=127.0.5.6:5555"};
    EXPECT_EQ(RunCommand(ChildProgram() + " env ANDROID_SERIAL", options).Output, "127.0.5.6:5555");
    EXPECT_EQ(RunCommand(ChildProgram() + " env QUENLOR_TEST_INHERITED", options).Output, "kept");
    EXPECT_EQ(RunCommand(ChildProgram() + " env ANDROID_SERIAL").Output, "(unset)");

    options.TimeLimitMs = 300;
    const CommandResult hung = RunCommand(ChildProgram() + " hang", options);
    EXPECT_TRUE(hung.Started);
    EXPECT_TRUE(hung.TimedOut);
    EXPECT_EQ(hung.Output, "hanging\n");

    const CommandResult flood = RunCommand(ChildProgram() + " flood");
    EXPECT_FALSE(flood.TimedOut);
    EXPECT_EQ(flood.Output, std::string(kOutputCapBytes, 'x'));
    EXPECT_EQ(flood.DroppedBytes, 3u * 1024 * 1024 - kOutputCapBytes);
}

// Ending stops the child in flight and refuses new ones until commands resume.
TEST(RunCommand, EndingStopsTheChildInFlightAndRefusesNewOnes) {
    RunOptions unlimited;
    unlimited.TimeLimitMs = 0;
    std::thread ender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EndRunningCommands();
    });
    const CommandResult ended = RunCommand(ChildProgram() + " hang", unlimited);
    ender.join();
    EXPECT_TRUE(ended.Ended);
    EXPECT_FALSE(ended.TimedOut);
    const CommandResult refused = RunCommand(ChildProgram() + " stderr");
    EXPECT_TRUE(refused.Ended);
    EXPECT_FALSE(refused.Started);
    ResumeCommands();
    EXPECT_TRUE(RunCommand(ChildProgram() + " stderr").Started);
}

// One operation's token ends its own child in flight and refuses it new ones until reset; a
// child of another operation runs on to its own end.
TEST(RunCommand, ATokenEndsOnlyItsOwnOperationsChildren) {
    CancelToken scan;
    CancelToken burn;
    RunOptions scanCall;
    scanCall.TimeLimitMs = 0;
    scanCall.Cancel = &scan;
    RunOptions burnCall;
    burnCall.TimeLimitMs = 1000;
    burnCall.Cancel = &burn;
    CommandResult burnt;
    std::thread other([&] { burnt = RunCommand(ChildProgram() + " hang", burnCall); });
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        scan.Cancel();
    });
    const CommandResult scanned = RunCommand(ChildProgram() + " hang", scanCall);
    stopper.join();
    other.join();
    EXPECT_TRUE(scanned.Ended);
    EXPECT_FALSE(scanned.TimedOut);
    EXPECT_FALSE(burnt.Ended);
    EXPECT_TRUE(burnt.TimedOut);  // its own limit, not the other's stop
    const CommandResult refused = RunCommand(ChildProgram() + " stderr", scanCall);
    EXPECT_TRUE(refused.Ended);
    EXPECT_FALSE(refused.Started);
    EXPECT_TRUE(RunCommand(ChildProgram() + " stderr", burnCall).Started);
    scan.Reset();
    EXPECT_TRUE(RunCommand(ChildProgram() + " stderr", scanCall).Started);
}

// An operation's runner gives its calls its token; a call of an operation run inside it keeps
// the inner one's.
TEST(OperationRunner, GivesItsCallsItsTokenUnlessTheyCarryOne) {
    struct Seen final : CommandRunner {
        using CommandRunner::Run;
        CommandResult Run(const std::string&, const RunOptions& options) override {
            tokens.push_back(options.Cancel);
            return {};
        }
        std::vector<const CancelToken*> tokens;
    } seen;
    CancelToken outer;
    CancelToken inner;
    OperationRunner station(seen, outer);
    OperationRunner batch(station, inner);
    station.Run("adb devices");
    batch.Run("adb connect 127.0.0.1:5555");
    EXPECT_EQ(seen.tokens, (std::vector<const CancelToken*>{&outer, &inner}));
}

TEST(RunCommand, LongOutputArrivesWholeAndInOrder) {
    std::string expected;
    for (int i = 0; expected.size() < 10000; ++i) {
        expected += std::to_string(i) + ",";
    }
    expected.resize(10000);
    EXPECT_EQ(RunCommand(ChildProgram() + " big").Output, expected);
}

TEST(RunCommand, QuotedArgumentsArriveAsTheirOwnWords) {
    const std::string line =
        ChildProgram() +
        R"x( args "ls /data/local" a\\\"b "" " echo -ne "45:67" | dd seek=$((0x00))" "say ""hi""")x"
        R"x( "echo -n x | hexdump -e '/1 \"%02X\"' > f")x";
    EXPECT_EQ(RunCommand(line).Output,
              "[ls /data/local]\n"
              "[a\\\"b]\n"
              "[]\n"
              "[ echo -ne 45:67 | dd seek=$((0x00))]\n"
              "[say \"hi\"]\n"
              "[echo -n x | hexdump -e '/1 \"%02X\"' > f]\n");
}

TEST(RunCommand, OnlyStandardDescriptorsReachTheChild) {
    // A descriptor opened without close-on-exec, as a library might leave one.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    EXPECT_EQ(RunCommand(ChildProgram() + " fds").Output, "0 1 2 \n");
    ::close(stray);
}

// The process group a child ran in, read from its own /proc entry (after the name: state,
// parent, group).
long ChildGroup(const RunOptions& options) {
    const std::string stat = RunCommand("cat /proc/self/stat", options).Output;
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    char state = 0;
    long parent = 0;
    long group = -1;
    std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &group);
    return group;
}

TEST(RunCommand, AChildCanBeKeptFromTheTerminalsInterrupt) {
    RunOptions own;
    own.OwnProcessGroup = true;
    const long group = ChildGroup(own);
    EXPECT_GT(group, 0);
    EXPECT_NE(group, static_cast<long>(::getpgrp()));
    EXPECT_EQ(ChildGroup(RunOptions{}), static_cast<long>(::getpgrp()));
}

// A Ctrl-C sent while such a child is being made still reaches it through our group; it must
// find the terminal's signals blocked (SigBlk bits 1 and 2: SIGINT, SIGQUIT), not kill it.
TEST(RunCommand, AChildKeptFromTheInterruptHasItBlockedFromTheStart) {
    auto blocked = [](const RunOptions& options) {
        const std::string status = RunCommand("cat /proc/self/status", options).Output;
        const std::size_t at = status.find("SigBlk:");
        return at == std::string::npos ? std::string("?")
                                       : status.substr(at + 7, status.find('\n', at) - at - 7);
    };
    RunOptions own;
    own.OwnProcessGroup = true;
    EXPECT_EQ(blocked(own), "\t0000000000000006");
    EXPECT_EQ(blocked(RunOptions{}), "\t0000000000000000");
}

class ScratchFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quenlor-link-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        oldFolder_ = std::filesystem::current_path();
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        std::filesystem::current_path(oldFolder_);
        std::filesystem::remove_all(folder_);
    }
    void WriteProgram(const std::string& name, bool executable) {
        std::ofstream(folder_ / name) << "#!/bin/sh\necho ran\n";
        ::chmod((folder_ / name).c_str(), executable ? 0755 : 0644);
    }
    std::filesystem::path folder_;
    std::string oldPath_;
    std::filesystem::path oldFolder_;
};

TEST_F(ScratchFolder, ProgramThatCannotStartGivesNothing) {
    WriteProgram("quenlor-here", true);
    WriteProgram("quenlor-plain", false);
    std::filesystem::current_path(folder_);
    // Empty, "." and relative PATH elements would name the current folder: never honoured.
    ::setenv("PATH", (":.:./:" + oldPath_).c_str(), 1);
    const std::string lines[] = {"quenlor-no-such-program",
                                 "quenlor-here",
                                 "quenlor-plain",
                                 "/nonexistent/adb connect x",
                                 folder_ / "quenlor-plain",
                                 "",
                                 "  "};
    for (const std::string& line : lines) {
        const CommandResult result = RunCommand(line);
        EXPECT_FALSE(result.Started) << line;
        EXPECT_EQ(result.Output, "") << line;
    }
    // The same programs do start when PATH names their folder, or the line names their path.
    ::setenv("PATH", folder_.c_str(), 1);
    EXPECT_EQ(RunCommand("quenlor-here").Output, "ran\n");
    EXPECT_EQ(RunCommand("./quenlor-here").Output, "ran\n");
}

}  // namespace
}  // namespace quenlor
