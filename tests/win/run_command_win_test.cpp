// The Win32 runner against the adb stand-in: what the child writes comes back byte for byte,
// and the line reaches it unchanged.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_adb_session.h"
#include "link/run_command.h"

namespace quenlor {
namespace {

using wintest::FakeAdbSession;

struct Chunk {
    bool ToError;
    std::string Bytes;
};

struct StreamCase {
    const char* Name;
    std::vector<Chunk> Chunks;
    std::string Expected;
};

std::string Pattern(size_t size, char first) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text.push_back(static_cast<char>(first + static_cast<char>(i % 26)));
    }
    return text;
}

TEST(WinRunCommand, ReturnsBothStreamsInTheOrderWritten) {
    const std::string big = Pattern(4095, 'a') + Pattern(4097, 'A') + Pattern(3000, 'a');
    const std::vector<StreamCase> cases = {
        {"stdout only",
         {{false, "connected to 127.0.0.5:5555\n"}},
         "connected to 127.0.0.5:5555\n"},
        {"stderr only", {{true, "error: no devices\n"}}, "error: no devices\n"},
        {"interleaved",
         {{false, "one\n"}, {true, "two\n"}, {false, "three\n"}, {true, "four"}},
         "one\ntwo\nthree\nfour"},
        {"line ends and blanks kept", {{false, "value\r\r\n  \t\n"}}, "value\r\r\n  \t\n"},
        {"longer than one read", {{false, big.substr(0, 5000)}, {true, big.substr(5000)}}, big},
        {"nothing printed", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeAdbSession adb;
        adb.When("");
        for (const auto& chunk : c.Chunks) {
            if (chunk.ToError) {
                adb.Err(chunk.Bytes);
            } else {
                adb.Out(chunk.Bytes);
            }
        }
        const CommandResult result = RunCommand("adb devices");
        // The runner closes only handles after a failed start, which keep the last error.
        EXPECT_TRUE(result.Started) << "CreateProcess error " << GetLastError();
        EXPECT_EQ(result.Output, c.Expected);
        EXPECT_EQ(RunCommand("adb devices").Output, c.Expected);
    }
}

TEST(WinRunCommand, DropsTheRestOfAReadAfterAZeroByte) {
    FakeAdbSession adb;
    // The first write is read on its own, so the next read starts afresh.
    adb.When("").Out(std::string("abc\0def", 7)).AwaitRead().Out("ghi");
    EXPECT_EQ(RunCommand("adb shell cat").Output, "abcghi");
}

TEST(WinRunCommand, OutputCountsWhateverTheExitCode) {
    FakeAdbSession adb;
    adb.When("").Out("partial").Exit(3);
    const CommandResult result = RunCommand("adb shell false");
    EXPECT_TRUE(result.Started) << "CreateProcess error " << GetLastError();
    EXPECT_EQ(result.Output, "partial");
}

TEST(WinRunCommand, MissingProgramGivesEmptyTextAndNotStarted) {
    const CommandResult result = RunCommand("quenlor-no-such-program shell ls");
    EXPECT_FALSE(result.Started);
    EXPECT_EQ(result.Output, "");
    EXPECT_EQ(RunCommand("quenlor-no-such-program").Output, "");
}

TEST(WinRunCommand, QuotedArgumentArrivesAsOne) {
    FakeAdbSession adb;
    const std::string line = "adb shell \"ls /data/local\"";
    RunCommand(line);
    const auto runs = adb.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Line, line);
    EXPECT_EQ(runs[0].Args, (std::vector<std::string>{"shell", "ls /data/local"}));
}

TEST(WinRunCommand, ManyCallsInARowAllFinish) {
    FakeAdbSession adb;
    adb.When("").Out("ok\n");
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(RunCommand("adb get-state").Output, "ok\n") << "call " << i;
    }
}

// A child started on one thread must not inherit the pipe of a call running on another:
// a long-lived child holding it would keep that call waiting until the child ends.
TEST(WinRunCommand, ConcurrentCallsDoNotWaitForEachOthersChildren) {
    FakeAdbSession adb;
    const auto release = adb.Folder() / "release";
    adb.When("wait-for-release").AwaitFile(release).Out("slow\n");
    adb.When("").Out("quick\n");

    std::vector<std::thread> slow;
    for (int i = 0; i < 3; ++i) {
        slow.emplace_back([] {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(RunCommand("adb wait-for-release").Output, "slow\n");
            }
        });
    }
    // Each quick call returns once its own child has ended; had one of the slow children
    // inherited its pipe, it would wait for the release below, which comes only afterwards.
    bool quickDone = false;
    std::thread quick([&] {
        for (int k = 0; k < 15; ++k) {
            EXPECT_EQ(RunCommand("adb get-state").Output, "quick\n");
        }
        quickDone = true;
    });
    quick.join();
    EXPECT_TRUE(quickDone);
    EXPECT_FALSE(std::filesystem::exists(release));
    std::ofstream(release).put('x');
    for (auto& thread : slow) {
        thread.join();
    }
}

}  // namespace
}  // namespace quenlor
