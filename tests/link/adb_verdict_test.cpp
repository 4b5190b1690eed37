// How adb's own words are read: a connection counts only for the box asked for, and only the
// adb client's errors (never the box's shell) mark a line as not delivered.
#include "link/adb_verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/run_control.h"

namespace quenlor {
namespace {

TEST(AdbVerdict, ConnectedOnlyToTheAddressAndPortAskedFor) {
    const std::string box = "127.0.61.7:5555";
    const struct {
        const char* Output;
        bool Connected;
    } cases[] = {
        {"connected to 127.0.61.7:5555\n", true},
        {"already connected to 127.0.61.7:5555\r\n", true},
        {"* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
         "connected to 127.0.61.7:5555\n",
         true},
        {"connected to 127.0.61.7:55555\n", false},
        {"connected to 127.0.61.70:5555\n", false},
        {"failed to connect to '127.0.61.7:5555': Connection refused\n", false},
        {"failed to authenticate to 127.0.61.7:5555\n", false},
        {"unable to connect to 127.0.61.7:5555\n", false},
        {"disconnected to 127.0.61.7:5555\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AdbSaysConnected(c.Output, box), c.Connected) << c.Output;
    }
}

TEST(AdbVerdict, ClientErrorsAreAdbsOwnLinesNotTheBoxShell) {
    const struct {
        const char* Output;
        const char* Error;
    } cases[] = {
        {"error: device offline\n", "error: device offline"},
        {"error: no devices/emulators found\n", "error: no devices/emulators found"},
        {"error: more than one device/emulator\n", "error: more than one device/emulator"},
        {"error: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n",
         "error: device unauthorized."},
        {"error: device '127.0.5.6:5555' not found\n", "error: device '127.0.5.6:5555' not found"},
        {"error: closed\n", "error: closed"},
        {"error: protocol fault (couldn't read status): Success\n",
         "error: protocol fault (couldn't read status): Success"},
        {"adb: error: failed to get feature set: device offline\n",
         "adb: error: failed to get feature set: device offline"},
        {"partial output\r\nerror: closed\n", "error: closed"},
        // The box's shell: not judged here.
        {"dd: /dev/block/mmcblk0p4: Permission denied\r\n", ""},
        {"/system/bin/sh: swdevinfo: not found\r\n", ""},
        {"sh: error: closed\r\n", ""},
        {"error: bad option\r\n", ""},
        {"4+0 records in\r\n4+0 records out\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AdbClientError(c.Output), c.Error) << c.Output;
    }
}

// The one table of what a box says when it refuses a line; anything else a tool prints is its
// ordinary output.
TEST(AdbVerdict, BoxRefusalsAreTheShellsAndToolsOwnWords) {
    const struct {
        const char* Output;
        const char* Refusal;
    } cases[] = {
        {"/system/bin/sh: swdevinfo: not found\r\n", "/system/bin/sh: swdevinfo: not found"},
        {"sh: swdevinfo: inaccessible or not found\r\n",
         "sh: swdevinfo: inaccessible or not found"},
        {"bash: skset: command not found\n", "bash: skset: command not found"},
        {"/system/bin/sh: can't create /sys/class/unifykeys/name: Permission denied\r\n",
         "/system/bin/sh: can't create /sys/class/unifykeys/name: Permission denied"},
        {"dd: /dev/block/mmcblk0p4: Permission denied\r\n",
         "dd: /dev/block/mmcblk0p4: Permission denied"},
        {"sh: /sys/class/unifykeys/write: Read-only file system\r\n",
         "sh: /sys/class/unifykeys/write: Read-only file system"},
        {"cat: /sys/class/aml_keys/aml_keys/key_read: No such file or directory\r\n",
         "cat: /sys/class/aml_keys/aml_keys/key_read: No such file or directory"},
        {"4+0 records in\r\ndd: writing '/dev/block/mmcblk0p14': No space left on device\r\n",
         "dd: writing '/dev/block/mmcblk0p14': No space left on device"},
        // A tool's ordinary output.
        {"4+0 records in\r\n4+0 records out\r\n4 bytes copied, 0.001 s, 3.9 KB/s\r\n", ""},
        {"Success\r\n", ""},
        {"usid: key not found, created\r\n", ""},
        {"not found\r\n", ""},
        {" 45 67 89\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoxRefusal(c.Output), c.Refusal) << c.Output;
    }
}

// What adb's and the box's own lines say went wrong; the burn turns it into its cause.
TEST(AdbVerdict, FaultsAreReadFromAdbsAndTheShellsOwnWords) {
    using F = AdbFault;
    const struct {
        const char* Words;
        AdbFault Fault;
    } cases[] = {
        {"failed to connect to '127.0.0.1:5555': Connection refused", F::LinkLost},
        {"failed to connect to 127.0.0.1:5555", F::LinkLost},
        {"unable to connect to 127.0.0.1:5555", F::LinkLost},
        {"protocol fault (couldn't read status): Connection reset by peer", F::LinkLost},
        {"error: device offline", F::LinkLost},
        {"error: closed", F::LinkLost},
        {"error: device '127.0.0.1:5555' not found", F::LinkLost},
        {"error: no devices/emulators found", F::LinkLost},
        {"error: device still connecting", F::LinkLost},
        {"offline", F::LinkLost},  // adb get-state's answer
        {"failed to authenticate to 127.0.0.1:5555", F::Unauthorized},
        {"error: device unauthorized.", F::Unauthorized},
        {"error: device still authorizing", F::Unauthorized},
        {"failed to connect to '127.0.0.1:5555': Connection timed out", F::NoAnswer},
        {"error: cannot connect to daemon", F::NotStarted},
        // adb's words about the link go before the shell's.
        {"adb: error: failed to get feature set: device offline", F::LinkLost},
        {"E: sh: swdevinfo: inaccessible or not found", F::MissingOnBox},
        {"/system/bin/sh: writedeviceinfo: not found", F::MissingOnBox},
        {"bash: skset: command not found", F::MissingOnBox},
        {"sh: /sys/class/unifykeys/name: No such file or directory", F::MissingOnBox},
        {"dd: /dev/block/mmcblk0p11: Permission denied", F::NoRights},
        {"/system/bin/sh: can't create /sys/class/unifykeys/attach: Read-only file system",
         F::NoRights},
        // Words that say nothing more than that it failed.
        {"dd: /dev/block/mmcblk0p4: No space left on device", F::None},
        {"error: more than one device/emulator", F::None},
        {"unknown", F::None},
        {"", F::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FaultOf(c.Words), c.Fault) << c.Words;
    }
}

TEST(AdbVerdict, LastLineSkipsBlankEndings) {
    EXPECT_EQ(LastLine("* daemon started\nfailed to connect to 'x'\r\n\n"),
              "failed to connect to 'x'");
    EXPECT_EQ(LastLine("\n\r\n"), "");
}

TEST(RunControl, ChildEnvironmentReplacesOrAddsEntries) {
    const std::vector<std::string> current = {"PATH=/bin", "ANDROID_SERIAL=old", "Path2=x",
                                              "=C:=C:\\work"};
    EXPECT_EQ(detail::MergeEnvironment(current, {"ANDROID_SERIAL=127.0.0.5:5555"}, false),
              (std::vector<std::string>{"PATH=/bin", "Path2=x", "=C:=C:\\work",
                                        "ANDROID_SERIAL=127.0.0.5:5555"}));
    // Windows compares names without case and keeps its per-drive folder entries.
    EXPECT_EQ(detail::MergeEnvironment(current, {"path=C:\\tools"}, true),
              (std::vector<std::string>{"ANDROID_SERIAL=old", "Path2=x", "=C:=C:\\work",
                                        "path=C:\\tools"}));
    EXPECT_EQ(detail::MergeEnvironment(current, {}, false), current);
}

TEST(RunControl, OutputStopsGrowingAtTheCap) {
    std::string output;
    std::size_t dropped = 0;
    detail::AppendCapped(output, "abcdef", 6, 8, dropped);
    detail::AppendCapped(output, "ghijkl", 6, 8, dropped);
    detail::AppendCapped(output, "mn", 2, 8, dropped);
    EXPECT_EQ(output, "abcdefgh");
    EXPECT_EQ(dropped, 6u);
}

}  // namespace
}  // namespace quenlor
