#include "burn/write_command.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "burn/model_table.h"
#include "burn/read_back.h"
#include "burn/recipes.h"
#include "discovery/box_hardware_id.h"
#include "fake_link.h"
#include "sample_serials.h"

namespace quenlor {
namespace {

using test::kAddress;
using test::kSerial;

using test::FakeProber;
using test::FakeRunner;
using Lines = std::vector<std::string>;
using Setting = std::pair<std::string, std::string>;

constexpr const char* kRestartLogout =
    "adb shell am start -n com.huawei.stb.tm/.ui.activity.LogoutActivity";
constexpr const char* kRestartKeys =
    "adb shell input keyevent 19 && input keyevent 23 && input keyevent 23";

struct Harness {
    FakeRunner Runner;
    FakeProber Probes;
    std::vector<Setting> Settings;
    int Restarts = 0;

    WriteResult Write(const WriteRequest& request) {
        const WriteDependencies deps{Runner, Probes,
                                     [this](const std::string& key, const std::string& value) {
                                         Settings.emplace_back(key, value);
                                     },
                                     [this] { ++Restarts; }};
        return RunWriteCommand(request, deps);
    }
};

// The scan's three getprop lines to the box, its box id, then the read of what it holds.
Lines ModelAndIdentityLines(int modelIndex) {
    const int recipe = RecipeForModel(modelIndex);
    const std::string endpoint = std::string(kAddress) + ":" + std::to_string(RecipePort(recipe));
    Lines lines;
    for (const char* property : {"ro.build.equipment", "ro.build.id", "ro.product.model"}) {
        lines.push_back("adb -s " + endpoint + " shell getprop " + property);
    }
    lines.push_back(BoxIdLine(endpoint));
    for (const auto& [line, answer] : HealthyReadBack(PlanReadBack(recipe, kSerial))) {
        lines.push_back(line);
    }
    return lines;
}

struct WriteCase {
    const char* Name;
    std::string Serial;
    int ModelIndex;
    bool Reboot;
    WriteOutcome Outcome;
    const char* Message;
    Lines LinesStart;  // the lines sent, as far as listed; an empty list means none at all
    bool OnlyTheseLines;
    int Restarts;
};

const std::vector<WriteCase> kCases = {
    {"31 hex digits",
     std::string(kSerial).substr(1),
     12,
     true,
     WriteOutcome::InvalidSerial,
     "串号不合法",
     {},
     true,
     0},
    {"33 hex digits",
     std::string(kSerial) + "0",
     12,
     true,
     WriteOutcome::InvalidSerial,
     "串号不合法",
     {},
     true,
     0},
    {"a G",
     "0123456789ABCDEF0123456789abcdeG",
     12,
     false,
     WriteOutcome::InvalidSerial,
     "串号不合法",
     {},
     true,
     0},
    {"a blank",
     "0123456789ABCDEF 123456789abcdef",
     12,
     false,
     WriteOutcome::InvalidSerial,
     "串号不合法",
     {},
     true,
     0},
    {"empty", "", 12, false, WriteOutcome::InvalidSerial, "串号不合法", {}, true, 0},
    {"EC6108V9 is recipe 4 on 5555",
     kSerial,
     12,
     false,
     WriteOutcome::Succeeded,
     "烧写成功!",
     {"adb disconnect 192.168.1.101:5555", "adb connect 192.168.1.101:5555", "adb wait-for-device",
      R"(adb shell "echo -ne "\\x45\\x67\\x89\\xab\\xcd\\xef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x24)) conv=notrunc")"},
     false,
     0},
    {"HG680V is recipe 7 on 5888",
     kSerial,
     13,
     true,
     WriteOutcome::Succeeded,
     "烧写成功!",
     {"adb disconnect 192.168.1.101:5888", "adb connect 192.168.1.101:5888", "adb wait-for-device",
      R"(adb shell "echo -ne "45:67:89:ab:cd:ef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x0)) conv=notrunc")"},
     false,
     1},
    {"M301H_U_HN is recipe 8 on 30016",
     kSerial,
     5,
     true,
     WriteOutcome::Succeeded,
     "烧写成功!",
     {"adb disconnect 192.168.1.101:30016", "adb connect 192.168.1.101:30016",
      "adb wait-for-device",
      R"(adb -s 192.168.1.101:30016 shell " echo -ne "01070422345010626789AB08032CDE12012F04042012303122456789abcdef" | dd of=/dev/block/mmcblk0p14 bs=1 seek=8")",
      "adb get-state"},
     true,
     1},
    // No recipe: the one plain disconnect, nothing else.
    {"no model selected",
     kSerial,
     -1,
     true,
     WriteOutcome::Failed,
     "烧写失败!",
     {"adb disconnect"},
     true,
     0},
    {"index past the table",
     kSerial,
     18,
     true,
     WriteOutcome::Failed,
     "烧写失败!",
     {"adb disconnect"},
     true,
     0},
};

TEST(WriteCommand, RecordsBoxAndModelThenValidatesAndBurns) {
    for (const WriteCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        Harness h;
        for (int port : {5555, 5888, 30016}) {
            h.Probes.Open(kAddress, port);
        }
        // What the recipe sends; the read-back's verdicts are the next test's.
        const WriteResult result = h.Write({c.Serial, kAddress, c.ModelIndex, c.Reboot, false});
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(result.Message, c.Message);
        EXPECT_EQ(result.Detail, "");
        EXPECT_EQ(h.Settings,
                  (std::vector<Setting>{{"CurrentIP", kAddress},
                                        {"CurrentModel", std::to_string(c.ModelIndex)}}));
        const Lines sent = h.Runner.Lines();
        // After the wait for the box: the model read again, then what the box holds.
        Lines start = c.LinesStart;
        if (start.size() > 3) {
            const Lines before = ModelAndIdentityLines(c.ModelIndex);
            start.insert(start.begin() + 3, before.begin(), before.end());
        }
        if (c.OnlyTheseLines) {
            EXPECT_EQ(sent, start);
        } else {
            ASSERT_GE(sent.size(), start.size());
            EXPECT_EQ(Lines(sent.begin(), sent.begin() + static_cast<long>(start.size())), start);
        }
        EXPECT_EQ(h.Restarts, c.Restarts);
    }
}

// The record needs the box the serial went to: the id read before the first write, also when
// the burn fails after it, and nothing claimed when the burn ended before reading it.
TEST(WriteCommand, CarriesTheBoxIdReadBeforeTheFirstWrite) {
    const char* cid = "15010038474e443352016b2f1a3f6d00";
    Harness h;
    h.Probes.Open(kAddress, 5555);
    h.Runner.Answer("/proc/cpuinfo", std::string(cid) + "\r\n\r\n");
    const WriteResult burnt = h.Write({kSerial, kAddress, 16, false});
    EXPECT_EQ(burnt.Outcome, WriteOutcome::Succeeded);
    EXPECT_EQ(burnt.BoxId, cid);
    EXPECT_TRUE(burnt.BoxIdRead);

    h.Runner.Answer("skset mac", "/system/bin/sh: skset: not found\r\n");
    const WriteResult failed = h.Write({kSerial, kAddress, 16, false});
    EXPECT_EQ(failed.Outcome, WriteOutcome::Failed);
    EXPECT_EQ(failed.BoxId, cid);
    EXPECT_TRUE(failed.BoxIdRead);

    Harness closed;
    const WriteResult unreached = closed.Write({kSerial, kAddress, 16, false});
    EXPECT_FALSE(unreached.BoxIdRead);
    EXPECT_EQ(unreached.BoxId, "");
}

TEST(WriteCommand, UnreachableBoxFailsWithoutRestart) {
    Harness h;  // no port open
    const WriteResult result = h.Write({kSerial, kAddress, 0, true});
    EXPECT_EQ(result.Outcome, WriteOutcome::Failed);
    EXPECT_EQ(result.Message, "烧写失败!");
    EXPECT_EQ(result.Detail, "连接失败: 端口 5555 无响应");
    EXPECT_EQ(h.Runner.Lines(), Lines{"adb disconnect 192.168.1.101:5555"});
    EXPECT_EQ(h.Restarts, 0);
}

TEST(WriteCommand, RefusedRightsTestOfRecipeNineFailsWithoutRestart) {
    Harness h;
    h.Probes.Open(kAddress, 5555);
    h.Runner.Answer("ls /data/local", "ls: /data/local: Permission denied\r\n");
    const WriteResult result = h.Write({kSerial, kAddress, 14, true});
    EXPECT_EQ(result.Message, "烧写失败!");
    EXPECT_EQ(h.Restarts, 0);
}

TEST(WriteCommand, MissingAdbFailsAndSaysWhatToInstall) {
    Harness h;
    h.Probes.Open(kAddress, 5555);
    h.Runner.SetAdbMissing();
    const WriteResult result = h.Write({kSerial, kAddress, 0, true});
    EXPECT_EQ(result.Outcome, WriteOutcome::Failed);
    EXPECT_EQ(result.Message, "烧写失败!");
    EXPECT_EQ(result.Detail, std::string("未找到 adb 程序。") + kMsgAdbInstall);
    EXPECT_FALSE(AdbCanStart(h.Runner));
    EXPECT_EQ(h.Restarts, 0);
}

// The read-back's finding becomes the message, its line the second one; a restart follows only
// a burn that stands.
TEST(WriteCommand, ReadBackVerdictDecidesMessageDetailAndRestart) {
    struct Case {
        const char* Name;
        int ModelIndex;
        bool Verify;
        const char* KeyReadAnswer;  // nullptr: a healthy box's
        WriteOutcome Outcome;
        Verification Check;
        std::string DetailStart;
        int Restarts;
    };
    const Case cases[] = {
        {"verified", 11, true, nullptr, WriteOutcome::Succeeded, Verification::Verified,
         "已校验: 串号与 MAC 已读回一致", 1},
        {"box kept nothing", 11, true, "", WriteOutcome::Failed, Verification::Mismatch,
         "校验失败: usid (unifykeys) 应为 ", 0},
        {"firmware tool", 0, true, nullptr, WriteOutcome::Succeeded, Verification::Unverifiable,
         "未校验: ", 1},
        {"turned off", 11, false, "", WriteOutcome::Succeeded, Verification::Off, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Harness h;
        h.Probes.Open(kAddress, 5555);
        const int recipe = c.ModelIndex == 11 ? 2 : 0;
        const auto items = PlanReadBack(recipe, kSerial);
        // Before the first write the box holds nothing yet.
        for (const auto& [line, answer] : HealthyReadBack(items, true)) {
            h.Runner.AnswerOnce(line, answer);
        }
        if (c.KeyReadAnswer != nullptr) {
            h.Runner.AnswerOnce(R"(adb shell "cat /sys/class/unifykeys/read")", c.KeyReadAnswer);
        }
        for (const auto& [line, answer] : HealthyReadBack(items)) {
            h.Runner.AnswerOnce(line, answer);
        }
        const WriteResult result = h.Write({kSerial, kAddress, c.ModelIndex, true, c.Verify});
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(result.Message, c.Outcome == WriteOutcome::Failed ? "烧写失败!" : "烧写成功!");
        EXPECT_EQ(result.Check, c.Check);
        EXPECT_EQ(result.Detail.rfind(c.DetailStart, 0), 0u) << result.Detail;
        EXPECT_EQ(result.Detail.empty(), c.DetailStart.empty());
        EXPECT_EQ(h.Restarts, c.Restarts);
        const Lines sent = h.Runner.Lines();
        const std::size_t recipeLines = PlanRecipe(recipe, kAddress, kSerial)->Lines.size();
        // disconnect, connect, wait for the box, the model and what the box holds, the recipe,
        // the link check: then the read-back
        const std::size_t before = 3 + ModelAndIdentityLines(c.ModelIndex).size();
        EXPECT_EQ(sent.size() > before + recipeLines + 1, c.Verify && recipe == 2);
    }
}

TEST(WriteCommand, MissingCallbacksAreSkipped) {
    FakeRunner runner;
    FakeProber probes;
    probes.Open(kAddress, 5555);
    const WriteDependencies deps{runner, probes, nullptr, nullptr};
    EXPECT_EQ(RunWriteCommand({kSerial, kAddress, 0, true}, deps).Outcome, WriteOutcome::Succeeded);
}

// adb's failure on a line reaches the operator's second line.
TEST(WriteCommand, LineAdbDidNotDeliverFailsWithItsReason) {
    Harness h;
    h.Probes.Open(kAddress, 5555);
    h.Runner.Answer("skset mac", "error: device offline\n");
    const WriteResult result = h.Write({kSerial, kAddress, 16, true});
    EXPECT_EQ(result.Outcome, WriteOutcome::Failed);
    EXPECT_EQ(result.Message, "烧写失败!");
    EXPECT_EQ(result.Detail, "第 2 行: error: device offline");
    EXPECT_EQ(h.Restarts, 0);
}

TEST(RestartBox, SendsLogoutScreenThenKeysToItsBoxAlone) {
    FakeRunner runner;
    RestartBox(runner, "192.168.1.101:5888");
    EXPECT_EQ(runner.Lines(), (Lines{kRestartLogout, kRestartKeys}));
    EXPECT_EQ(runner.Environments(),
              (std::vector<Lines>(2, Lines{"ANDROID_SERIAL=192.168.1.101:5888"})));
}

// The restart runs on a thread of its own, sharing the runner with the burn that started it.
TEST(RestartBox, OnItsOwnThreadFollowsTheBurn) {
    FakeRunner runner;
    FakeProber probes;
    probes.Open(kAddress, 5555);
    std::thread restart;
    const WriteDependencies deps{
        runner, probes, nullptr,
        [&] { restart = std::thread([&] { RestartBox(runner, "192.168.1.101:5555"); }); }};
    const WriteResult result = RunWriteCommand({kSerial, kAddress, 16, true}, deps);
    ASSERT_TRUE(restart.joinable());
    restart.join();
    EXPECT_EQ(result.Outcome, WriteOutcome::Succeeded);
    Lines expected{"adb disconnect 192.168.1.101:5555", "adb connect 192.168.1.101:5555",
                   "adb wait-for-device"};
    for (const std::string& line : ModelAndIdentityLines(16)) {
        expected.push_back(line);
    }
    for (const char* line :
         {"adb shell skset sn 0123456789ABCDEF0123456789abcdef",
          "adb shell skset mac 45:67:89:ab:cd:ef", "adb get-state", kRestartLogout, kRestartKeys}) {
        expected.push_back(line);
    }
    EXPECT_EQ(runner.Lines(), expected);
}

}  // namespace
}  // namespace quenlor
