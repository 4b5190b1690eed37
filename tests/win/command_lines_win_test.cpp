// The adb command lines on the real platform rules: each reaches the stand-in exactly as
// written, and the arguments its C runtime makes of it are those the POSIX splitter makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "burn/read_back.h"
#include "burn/recipes.h"
#include "burn/write_command.h"
#include "discovery/device_probe.h"
#include "fake_adb_session.h"
#include "link/command_line.h"
#include "listed_prober.h"
#include "recording_runner.h"

namespace quenlor {
namespace {

using test::RecordingRunner;
using wintest::FakeAdbSession;
using wintest::ListedProber;
using Args = std::vector<std::string>;

const std::string kBox = "127.0.66.9";
const std::string kSerial = "0123456789ABCDEF0123456789abcdef";

// Every line the runner sent arrived once, in order, unchanged, and split as the POSIX
// splitter splits it.
void ExpectArrivedAsSent(const std::vector<std::string>& sent, const FakeAdbSession& adb) {
    const auto runs = adb.Runs();
    ASSERT_EQ(runs.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(sent[i]);
        EXPECT_EQ(runs[i].Line, sent[i]);
        const Args split = SplitCommandLine(sent[i]);
        ASSERT_FALSE(split.empty());
        EXPECT_EQ(split.front(), "adb");
        EXPECT_EQ(runs[i].Args, Args(split.begin() + 1, split.end()));
    }
}

TEST(WinCommandLines, EveryRecipeLineArrivesAsWritten) {
    // One serial with both letter cases: each line is started as a process of its own
    // under wine, so the lines of every recipe are sent once.
    FakeAdbSession adb;
    RecordingRunner runner;
    for (int recipe = 0; recipe < kRecipeCount; ++recipe) {
        const auto plan = PlanRecipe(recipe, kBox, kSerial);
        ASSERT_TRUE(plan.has_value()) << "recipe " << recipe;
        for (const auto& line : plan->Lines) {
            runner.Run(line);
        }
    }
    ExpectArrivedAsSent(runner.Lines(), adb);
}

TEST(WinCommandLines, EveryReadBackLineArrivesAsWritten) {
    FakeAdbSession adb;
    RecordingRunner runner;
    for (int recipe = 0; recipe < kRecipeCount; ++recipe) {
        for (const ReadBackItem& item : PlanReadBack(recipe, kSerial)) {
            if (item.Where == ReadBackItem::Kind::Partition) {
                runner.Run(PartitionReadLine(item, 0));
            } else {
                runner.Run(item.SelectLine);
                runner.Run(item.ReadLine);
            }
        }
    }
    ExpectArrivedAsSent(runner.Lines(), adb);
}

// A burn reads back through the same runner and judges what adb printed: the MAC bytes 0a and
// 0d come through the pipe as text, so no line-end translation can alter them.
TEST(WinCommandLines, BurnReadsBackAndJudgesWhatTheBoxShows) {
    const std::string serial = "0123456789ABCDEF01230a0d0d0a0aff";
    std::string serialDump;
    for (const char c : serial) {
        char pair[4];
        std::snprintf(pair, sizeof pair, " %02x", static_cast<unsigned>(c));
        serialDump += pair;
    }
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept);
        FakeAdbSession adb;
        adb.When("adb connect").Out("connected to " + kBox + ":5555\n");
        adb.When("adb get-state").Out("device\n");
        adb.When("skip=36 count=6").Out(kept ? " 0a 0d 0d 0a 0a ff\r\n" : " 00 00 00 00 00 00\r\n");
        adb.When("skip=84 count=32").Out(serialDump + "\r\n");
        RecordingRunner runner;
        ListedProber prober({kBox + ":5555"}, {});
        const BurnResult result = BurnSerial(4, kBox, serial, runner, prober);
        EXPECT_EQ(result.Outcome, kept ? BurnOutcome::Burned : BurnOutcome::Mismatch);
        EXPECT_EQ(
            result.Detail,
            kept
                ? std::string(kMsgVerified)
                : R"(校验失败: mac (/dev/block/mmcblk0p4 @ 0x24) 应为 "0A:0D:0D:0A:0A:FF", 读回 "00:00:00:00:00:00")");
        ExpectArrivedAsSent(runner.Lines(), adb);
        // disconnect, connect, wait for the box, its box id, the 2 reads of what it holds, 2
        // recipe lines, the link check, the 2 reads back (every field, past a mismatch), the
        // link check
        EXPECT_EQ(runner.Lines().size(), 12u);
    }
}

TEST(WinCommandLines, ProbeAndRestartLinesArriveAsWritten) {
    FakeAdbSession adb;
    adb.When("adb connect").Out("connected to " + kBox + ":30016\n");
    RecordingRunner runner;
    ListedProber prober({kBox + ":30016"}, {kBox});
    ProbeDevice(kBox, ProbeOptions{}, runner, prober);
    RestartBox(runner, kBox + ":30016");
    // disconnect, connect, 3 getprop, the box id's line with its quotes, 2 restart lines
    EXPECT_EQ(runner.Lines().size(), 8u);
    ExpectArrivedAsSent(runner.Lines(), adb);
}

// The arguments adb must see, written out by hand: the text after "shell" of a dd line is
// one argument with its inner quotes gone, backslashes before anything but a quote stay,
// and \" inside quotes is a literal quote.
TEST(WinCommandLines, ShellTextReachesAdbAsTheBoxShellMustSeeIt) {
    const std::string mac = "45:67:89:ab:cd:ef";
    const std::string tagged = "01070422345010626789AB08032CDE12012F04042012303122456789abcdef";
    const std::string escapes = R"(\\x45\\x67\\x89\\xab\\xcd\\xef)";
    struct Case {
        std::string Line;
        Args Expected;
    };
    const std::vector<Case> cases = {
        {"adb shell \" echo -ne \"" + mac +
             "\" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x00)) conv=notrunc\"",
         {"shell",
          " echo -ne " + mac + " | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x00)) conv=notrunc"}},
        {"adb shell \"echo -ne \"" + escapes +
             "\" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x24)) conv=notrunc\"",
         {"shell", "echo -ne " + escapes +
                       " | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x24)) conv=notrunc"}},
        {"adb -s " + kBox + ":5555 shell \" echo -ne \"" + tagged +
             "\" | dd of=/dev/block/mmcblk0p14 bs=1 seek=8\"",
         {"-s", kBox + ":5555", "shell",
          " echo -ne " + tagged + " | dd of=/dev/block/mmcblk0p14 bs=1 seek=8"}},
        {"adb shell \"echo  mac > /sys/class/unifykeys/name\"",
         {"shell", "echo  mac > /sys/class/unifykeys/name"}},
        {"adb shell \"echo -n " + mac +
             " | busybox hexdump -n 20 -v -e '/1 \\\"%02X\\\"' > "
             "/sys/class/aml_keys/aml_keys/key_write\"",
         {"shell", "echo -n " + mac +
                       " | busybox hexdump -n 20 -v -e '/1 \"%02X\"' > "
                       "/sys/class/aml_keys/aml_keys/key_write"}},
        {R"(adb shell "dd if=/dev/block/mmcblk0p4 bs=1 skip=36 count=6 2>/dev/null | od -An -tx1 -v")",
         {"shell", "dd if=/dev/block/mmcblk0p4 bs=1 skip=36 count=6 2>/dev/null | od -An -tx1 -v"}},
        {R"(adb shell "dd if=/dev/block/mmcblk0p4 bs=1 skip=36 count=6 2>/dev/null | busybox hexdump -v -e '/1 \"%02x \"'")",
         {"shell",
          "dd if=/dev/block/mmcblk0p4 bs=1 skip=36 count=6 2>/dev/null | busybox hexdump "
          "-v -e '/1 \"%02x \"'"}},
        {R"(adb shell "cat /sys/class/unifykeys/read")",
         {"shell", "cat /sys/class/unifykeys/read"}},
        {"adb shell swdevinfo serialno 0123456789ABCDEF0123456789abcdef",
         {"shell", "swdevinfo", "serialno", "0123456789ABCDEF0123456789abcdef"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        FakeAdbSession adb;
        RunCommand(c.Line);
        const auto runs = adb.Runs();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].Line, c.Line);
        EXPECT_EQ(runs[0].Args, c.Expected);
        Args split = SplitCommandLine(c.Line);
        ASSERT_FALSE(split.empty());
        split.erase(split.begin());
        EXPECT_EQ(split, c.Expected);
    }
}

}  // namespace
}  // namespace quenlor
