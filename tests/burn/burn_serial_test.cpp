#include "burn/burn_serial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "burn/failure_words.h"
#include "burn/read_back.h"
#include "burn/recipe_ids.h"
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

constexpr const char* kCid = "15010038474e443352016b2f1a3f6d00";

// These cases are about what the recipe sends; the read-back after it has tests of its own.
const BurnOptions kNoReadBack = [] {
    BurnOptions options;
    options.Verify = false;
    return options;
}();

std::string Endpoint(int recipeId) {
    return std::string(kAddress) + ":" + std::to_string(RecipePort(recipeId));
}

Lines RecipeLines(int recipeId) {
    return PlanRecipe(recipeId, kAddress, kSerial)->Lines;
}

// What a box that holds nothing yet answers to the read of what it holds, before the first
// write: the read-back's own lines.
std::vector<std::pair<std::string, std::string>> BlankIdentity(int recipeId) {
    return HealthyReadBack(PlanReadBack(recipeId, kSerial), true);
}

void AnswerBlank(FakeRunner& runner, int recipeId) {
    for (const auto& [line, answer] : BlankIdentity(recipeId)) {
        runner.AnswerOnce(line, answer);
    }
}

// The box id, the read of what the box holds, the first `sent` recipe lines (all when negative),
// and the link check after a whole recipe.
Lines Expected(int recipeId, int sent = -1) {
    Lines lines{"adb disconnect " + Endpoint(recipeId), "adb connect " + Endpoint(recipeId),
                "adb wait-for-device", BoxIdLine(Endpoint(recipeId))};
    for (const auto& [line, answer] : BlankIdentity(recipeId)) {
        lines.push_back(line);
    }
    const Lines recipe = RecipeLines(recipeId);
    const auto count = sent < 0 ? recipe.size() : static_cast<std::size_t>(sent);
    lines.insert(lines.end(), recipe.begin(), recipe.begin() + static_cast<long>(count));
    if (sent < 0) {
        lines.push_back("adb get-state");
    }
    return lines;
}

TEST(BurnSerial, EveryRecipeDisconnectsConnectsOnItsPortAndSendsItsLinesInOrder) {
    for (int recipe = 0; recipe < kRecipeCount; ++recipe) {
        SCOPED_TRACE("recipe " + std::to_string(recipe));
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, RecipePort(recipe));
        AnswerBlank(runner, recipe);
        EXPECT_EQ(BurnSerial(recipe, kAddress, kSerial, runner, prober, kNoReadBack).Outcome,
                  BurnOutcome::Burned);
        EXPECT_EQ(runner.Lines(), Expected(recipe));
        EXPECT_EQ(prober.Probes(), (std::vector<Prober::Endpoint>{{kAddress, RecipePort(recipe)}}));
    }
}

// Every line after the connect names its box through adb's environment, not its text, and
// has the time limit; nothing else of the shared adb server is disconnected.
TEST(BurnSerial, EveryLineGoesToItsBoxAloneWithinTheLimit) {
    FakeRunner runner;
    FakeProber prober;
    prober.Open(kAddress, 5888);
    AnswerBlank(runner, 7);
    for (const auto& [line, answer] : HealthyReadBack(PlanReadBack(7, kSerial))) {
        runner.AnswerOnce(line, answer);
    }
    BurnOptions options;
    options.LineTimeLimitMs = 1234;
    EXPECT_EQ(BurnSerial(7, kAddress, kSerial, runner, prober, options).Outcome,
              BurnOutcome::Burned);
    const auto environments = runner.Environments();
    const auto limits = runner.Limits();
    // The read-back's lines follow the recipe's, to the same box.
    ASSERT_GT(environments.size(), Expected(7).size());
    for (std::size_t i = 2; i < environments.size(); ++i) {  // from the wait for the box on
        EXPECT_EQ(environments[i], Lines{"ANDROID_SERIAL=192.168.1.101:5888"}) << i;
        EXPECT_EQ(limits[i], 1234) << i;
    }
    EXPECT_EQ(runner.Lines().front(), "adb disconnect 192.168.1.101:5888");
}

TEST(BurnSerial, UnknownRecipeOnlyDisconnects) {
    for (int recipe : {99, 11, -1}) {
        SCOPED_TRACE(recipe);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, 5555);
        EXPECT_EQ(BurnSerial(recipe, kAddress, kSerial, runner, prober).Outcome,
                  BurnOutcome::NoRecipe);
        EXPECT_EQ(runner.Lines(), Lines{"adb disconnect"});
        EXPECT_TRUE(prober.Probes().empty());
    }
}

TEST(BurnSerial, ClosedPortOnlyDisconnectsItsBoxForEveryRecipe) {
    for (int recipe = 0; recipe < kRecipeCount; ++recipe) {
        SCOPED_TRACE("recipe " + std::to_string(recipe));
        FakeRunner runner;
        FakeProber prober;  // nothing open
        const BurnResult result = BurnSerial(recipe, kAddress, kSerial, runner, prober);
        EXPECT_EQ(result.Outcome, BurnOutcome::NotConnected);
        EXPECT_EQ(result.Detail,
                  "连接失败: 端口 " + std::to_string(RecipePort(recipe)) + " 无响应");
        EXPECT_EQ(runner.Lines(), Lines{"adb disconnect " + Endpoint(recipe)});
    }
}

// Today's adb never says "unable to connect"; only its own "connected to" this very box
// counts, and its last line is the operator's reason otherwise.
TEST(BurnSerial, ConnectionCountsOnlyWhenAdbSaysConnectedToThisBox) {
    const struct {
        const char* Output;
        const char* Detail;
    } cases[] = {
        {"failed to connect to '192.168.1.101:5555': Connection refused\n",
         "连接失败: failed to connect to '192.168.1.101:5555': Connection refused"},
        {"failed to authenticate to 192.168.1.101:5555\n",
         "连接失败: failed to authenticate to 192.168.1.101:5555"},
        {"* daemon started successfully\nconnected to 192.168.1.10:5555\n",
         "连接失败: connected to 192.168.1.10:5555"},
        {"", "连接失败: adb 没有输出"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Output);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, 5555);
        runner.Answer("adb connect", c.Output);
        const BurnResult result = BurnSerial(0, kAddress, kSerial, runner, prober);
        EXPECT_EQ(result.Outcome, BurnOutcome::NotConnected);
        EXPECT_EQ(result.Detail, c.Detail);
        EXPECT_EQ(runner.Lines(),
                  (Lines{"adb disconnect " + Endpoint(0), "adb connect " + Endpoint(0)}));
    }
}

// A line that adb could not hand to the box ends the burn there: no later line is sent and
// the operator learns which line and adb's words.
TEST(BurnSerial, StopsAtTheFirstLineAdbDidNotDeliver) {
    const struct {
        int Recipe;
        const char* LineHas;  // the first line holding this text fails
        int Number;
        const char* Output;  // empty: the line runs past its limit
        const char* Detail;
    } cases[] = {
        {7, "mmcblk0p4", 1, "error: device offline\n", "第 1 行: error: device offline"},
        {7, "seek=$((0x458))", 4, "error: closed\n", "第 4 行: error: closed"},
        {0, "swdevinfo mac", 2, "error: device '192.168.1.101:5555' not found\n",
         "第 2 行: error: device '192.168.1.101:5555' not found"},
        {2, "usid", 2, "error: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS...\n",
         "第 2 行: error: device unauthorized."},
        {5, "writedeviceinfo sn", 1, "", "第 1 行: adb 无响应 (20 秒)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Detail);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, RecipePort(c.Recipe));
        AnswerBlank(runner, c.Recipe);
        if (*c.Output == '\0') {
            runner.Hang(c.LineHas);
        } else {
            runner.Answer(c.LineHas, c.Output);
        }
        const BurnResult result = BurnSerial(c.Recipe, kAddress, kSerial, runner, prober);
        EXPECT_EQ(result.Outcome, BurnOutcome::TransportFailed);
        EXPECT_EQ(result.Detail, c.Detail);
        EXPECT_EQ(runner.Lines(), Expected(c.Recipe, c.Number));
    }
}

// A box that drops the link while running the last line leaves adb no error for that line;
// the server then reports it offline.
TEST(BurnSerial, LinkLostAfterTheLastLineFailsTheBurn) {
    FakeRunner runner;
    FakeProber prober;
    prober.Open(kAddress, 5555);
    runner.Answer("adb get-state", "error: device offline\n");
    const BurnResult result = BurnSerial(5, kAddress, kSerial, runner, prober);
    EXPECT_EQ(result.Outcome, BurnOutcome::TransportFailed);
    EXPECT_EQ(result.Detail, "第 2 行: error: device offline");
    EXPECT_EQ(runner.Lines(), Expected(5));
}

TEST(BurnSerial, RecipeNineJudgesTheListingOfDataLocal) {
    struct Case {
        const char* Listing;
        BurnOutcome Outcome;
    };
    const Case cases[] = {
        {"ls: /data/local: Permission denied\r\n", BurnOutcome::RightsRefused},
        {"sh: error: closed is what this box says\r\n", BurnOutcome::Burned},
        {"opendir failed, Permission denied", BurnOutcome::RightsRefused},
        {"tmp\r\ntraces\r\n", BurnOutcome::Burned},
        {"", BurnOutcome::Burned},
        {"permission is lower-case here", BurnOutcome::Burned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Listing);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, 5555);
        AnswerBlank(runner, 9);
        runner.Answer("ls /data/local", c.Listing);
        EXPECT_EQ(BurnSerial(9, kAddress, kSerial, runner, prober, kNoReadBack).Outcome, c.Outcome);
        EXPECT_EQ(runner.Lines(), Expected(9));  // the five writes went out all the same
    }
}

// The box's own refusal of a line ends the burn there, with the line and the box's words; a
// tool's ordinary output is not judged.
TEST(BurnSerial, BoxRefusalOfALineStopsTheBurnThere) {
    const struct {
        int Recipe;
        const char* LineHas;
        const char* Output;
        int Number;  // 0: no refusal, the burn goes on
        const char* Detail;
    } cases[] = {
        {0, "swdevinfo serialno", "sh: swdevinfo: inaccessible or not found\r\n", 1,
         "第 1 行: sh: swdevinfo: inaccessible or not found"},
        {5, "writedeviceinfo mac", "/system/bin/sh: writedeviceinfo: not found\r\n", 2,
         "第 2 行: /system/bin/sh: writedeviceinfo: not found"},
        {2, "echo 1 >",
         "/system/bin/sh: can't create /sys/class/unifykeys/attach: Read-only file system\r\n", 1,
         "第 1 行: /system/bin/sh: can't create /sys/class/unifykeys/attach: Read-only file "
         "system"},
        {7, "seek=$((0x248))", "dd: /dev/block/mmcblk0p11: Permission denied\r\n", 3,
         "第 3 行: dd: /dev/block/mmcblk0p11: Permission denied"},
        {9, "echo  mac", "sh: /sys/class/unifykeys/name: No such file or directory\r\n", 4,
         "第 4 行: sh: /sys/class/unifykeys/name: No such file or directory"},
        {0, "pm uninstall", "Success\r\n", 0, ""},
        {4, "seek=$((0x54))", "32+0 records in\r\n32+0 records out\r\n", 0, ""},
        {2, "echo 1 >", "sh: error: closed\r\n", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Output);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, RecipePort(c.Recipe));
        AnswerBlank(runner, c.Recipe);
        runner.Answer(c.LineHas, c.Output);
        const BurnResult result =
            BurnSerial(c.Recipe, kAddress, kSerial, runner, prober, kNoReadBack);
        EXPECT_EQ(result.Outcome, c.Number == 0 ? BurnOutcome::Burned : BurnOutcome::BoxRefused);
        EXPECT_EQ(result.Detail, c.Detail);
        EXPECT_EQ(runner.Lines(), Expected(c.Recipe, c.Number == 0 ? -1 : c.Number));
        EXPECT_EQ(result.SerialSent,
                  c.Number == 0 ||
                      c.Number >
                          static_cast<int>(PlanRecipe(c.Recipe, kAddress, kSerial)->FirstCarrying));
    }
}

// The read-back comes after every recipe line and reads every field; its finding, and the
// link's state after it, decide the burn.
TEST(BurnSerial, ReadBackFollowsTheRecipeAndDecides) {
    enum class Box { Healthy, FirstKeyShort, KeptNothing, FirstReadEmpty, KeptNothingThenDropped };
    struct Case {
        int Recipe;
        Box Answers;
        BurnOutcome Outcome;
        Verification Check;
        bool NothingKept;
        const char* DetailStart;
    };
    const Case cases[] = {
        {2, Box::Healthy, BurnOutcome::Burned, Verification::Verified, false, "已校验"},
        {4, Box::Healthy, BurnOutcome::Burned, Verification::Verified, false, "已校验"},
        {2, Box::FirstKeyShort, BurnOutcome::Mismatch, Verification::Mismatch, false,
         "校验失败: usid (unifykeys)"},
        {2, Box::KeptNothing, BurnOutcome::Mismatch, Verification::Mismatch, true,
         "校验失败: usid (unifykeys)"},
        {7, Box::KeptNothing, BurnOutcome::Mismatch, Verification::Mismatch, true,
         "校验失败: mac (/dev/block/mmcblk0p4 @ 0x0)"},
        {4, Box::FirstReadEmpty, BurnOutcome::ReadFailed, Verification::Off, false,
         "读回失败: mac (/dev/block/mmcblk0p4 @ 0x24): 读不出 /dev/block/mmcblk0p4"},
        {3, Box::KeptNothingThenDropped, BurnOutcome::TransportFailed, Verification::Off, false,
         "读回时 adb 出错: error: device offline"},
        {6, Box::Healthy, BurnOutcome::Burned, Verification::Unverifiable, false, "未校验"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.DetailStart);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, RecipePort(c.Recipe));
        AnswerBlank(runner, c.Recipe);
        const auto items = PlanReadBack(c.Recipe, kSerial);
        const bool blank =
            c.Answers == Box::KeptNothing || c.Answers == Box::KeptNothingThenDropped;
        const auto exchange = HealthyReadBack(items, blank);
        Lines expected = Expected(c.Recipe);
        for (const auto& [line, answer] : exchange) {
            std::string given = answer;
            if (c.Answers == Box::FirstKeyShort && line.find("cat ") != std::string::npos &&
                expected.back().find("usid") != std::string::npos) {
                given = "0123\r\n";
            }
            const bool stop = c.Answers == Box::FirstReadEmpty;
            runner.AnswerOnce(line, stop ? "" : given);
            expected.push_back(line);
            if (stop) {
                break;
            }
        }
        if (c.Answers == Box::KeptNothingThenDropped) {
            runner.AnswerOnce("adb get-state", "device\n");
            runner.AnswerOnce("adb get-state", "error: device offline\n");
        }
        if (!exchange.empty()) {
            expected.push_back("adb get-state");
        }
        const BurnResult result = BurnSerial(c.Recipe, kAddress, kSerial, runner, prober);
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(result.Check, c.Check);
        EXPECT_EQ(result.NothingKept, c.NothingKept);
        EXPECT_EQ(result.Detail.rfind(c.DetailStart, 0), 0u) << result.Detail;
        EXPECT_TRUE(result.SerialSent);
        EXPECT_EQ(runner.Lines(), expected);
    }
}

// A unifykeys box that writes its keys but has no read file shows no serial to weigh: burnt,
// unverified, where its hardware identity guards it; not started where it names none.
TEST(BurnSerial, AStoreWithoutItsReadFileIsBurntUnverifiedWhenTheBoxNamesItself) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, 5555);
        runner.Answer("cat /sys/class/unifykeys/read",
                      "cat: /sys/class/unifykeys/read: No such file or directory\r\n");
        if (named) {
            runner.Answer("mmcblk0/device/cid", "0123456789abcdef0123456789abcdef\n\n");
        }
        runner.Answer("adb get-state", "device\n");
        const BurnResult result = BurnSerial(recipe::Unifykeys, kAddress, kSerial, runner, prober);
        if (named) {
            EXPECT_EQ(result.Outcome, BurnOutcome::Burned) << result.Detail;
            EXPECT_EQ(result.Check, Verification::Unverifiable);
            EXPECT_EQ(result.Detail, "未校验: 机顶盒没有读取路径");
            EXPECT_TRUE(result.SerialSent);
        } else {
            EXPECT_EQ(result.Outcome, BurnOutcome::ReadFailed);
            EXPECT_FALSE(result.SerialSent);
            EXPECT_EQ(OperatorWords(result.Failure), "无法读取现有串号");
        }
    }
}

// Just before the first write the box is asked which model it is, with the scan's lines; a
// box recognised as another model than the chosen one gets nothing of the recipe.
TEST(BurnSerial, ModelIsReadAgainBeforeTheFirstWrite) {
    const struct {
        const char* Equipment;
        const char* Model;  // ro.product.model
        BurnOutcome Outcome;
        const char* Detail;
    } cases[] = {
        {"EC6108V9\r\n", "", BurnOutcome::Burned, ""},
        {"MGV2000-U_HN\r\n", "", BurnOutcome::ModelChanged,
         "所选型号 EC6108V9 与机顶盒报告的 MGV2000-U_HN 烧写方式不同，未写入"},
        {"XY86Z\r\n", "", BurnOutcome::ModelChanged,
         "所选型号 EC6108V9 与机顶盒报告的 CM101s 烧写方式不同，未写入"},
        // Another model burnt with the same lines: the operator's choice stands.
        {"EC6109M\r\n", "", BurnOutcome::Burned, ""},
        // No rule knows it: the operator's choice stands.
        {"SomeBox\r\n", "Generic\r\n", BurnOutcome::Burned, ""},
        {"/system/bin/sh: getprop: not found\r\n", "", BurnOutcome::BoxRefused,
         "读取型号时: /system/bin/sh: getprop: not found"},
        {"error: device offline\n", "", BurnOutcome::TransportFailed,
         "读取型号时: error: device offline"},
    };
    const std::string endpoint = Endpoint(4);
    const Lines getprops{"adb -s " + endpoint + " shell getprop ro.build.equipment",
                         "adb -s " + endpoint + " shell getprop ro.build.id",
                         "adb -s " + endpoint + " shell getprop ro.product.model"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Equipment);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, 5555);
        AnswerBlank(runner, 4);
        runner.Answer("getprop ro.build.equipment", c.Equipment);
        runner.Answer("getprop ro.product.model", c.Model);
        BurnOptions options = kNoReadBack;
        options.ExpectedModel = 12;  // EC6108V9, recipe 4
        const BurnResult result = BurnSerial(4, kAddress, kSerial, runner, prober, options);
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(result.Detail, c.Detail);
        Lines expected = Expected(4);
        const bool stopped = c.Outcome != BurnOutcome::Burned;
        const bool allThree =
            c.Outcome != BurnOutcome::BoxRefused && c.Outcome != BurnOutcome::TransportFailed;
        expected.insert(expected.begin() + 3, getprops.begin(),
                        getprops.begin() + (allThree ? 3 : 1));
        if (stopped) {
            expected.resize(3 + (allThree ? 3 : 1));
        }
        EXPECT_EQ(runner.Lines(), expected);
        EXPECT_EQ(result.SerialSent, !stopped);
    }
}

// What the box holds is read before the first write, reaches the hook before the first line
// carrying the serial, and stays in the result; a read the box refuses sends nothing more.
TEST(BurnSerial, WhatTheBoxHoldsIsReadBeforeTheFirstWrite) {
    const std::string held = "FEDCBA9876543210FEDCBA9876543210";
    FakeRunner runner;
    FakeProber prober;
    prober.Open(kAddress, 5555);
    for (const auto& [line, answer] : HealthyReadBack(PlanReadBack(2, held))) {
        runner.AnswerOnce(line, answer);
    }
    runner.Answer("/proc/cpuinfo", std::string(kCid) + "\r\n\r\nProcessor\t: ARMv7\r\n");
    std::vector<PresentIdentity> seen;
    std::size_t linesAtHook = 0;
    BurnOptions options = kNoReadBack;
    options.BeforeCarrying = [&](const PresentIdentity& present) {
        seen.push_back(present);
        linesAtHook = runner.Lines().size();
        return std::string();
    };
    // While the box may hold the serial, every later adb call is announced (the lease kept).
    std::vector<std::size_t> linesWhileCarrying;
    options.DuringCarrying = [&](const PresentIdentity& present) {
        EXPECT_EQ(present.BoxId, kCid);
        linesWhileCarrying.push_back(runner.Lines().size());
    };
    const BurnResult result = BurnSerial(2, kAddress, kSerial, runner, prober, options);
    EXPECT_EQ(result.Outcome, BurnOutcome::Burned);
    EXPECT_EQ(result.PreviousSerial, held);
    EXPECT_EQ(result.PreviousMac, "BA:98:76:54:32:10");
    EXPECT_EQ(result.BoxId, kCid);
    EXPECT_TRUE(result.BoxIdRead);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].Readable);
    EXPECT_EQ(seen[0].Serial, held);
    EXPECT_EQ(seen[0].BoxId, kCid);
    // disconnect, connect, wait, the box id, four identity lines, then recipe 2's two lines
    // before its first carrying one.
    EXPECT_EQ(linesAtHook, 3 + 1 + 4 + PlanRecipe(2, kAddress, kSerial)->FirstCarrying);
    ASSERT_FALSE(linesWhileCarrying.empty());
    EXPECT_EQ(linesWhileCarrying.front(), linesAtHook) << "from the first carrying line";
    EXPECT_EQ(linesWhileCarrying.back() + 1, runner.Lines().size()) << "to the last";

    FakeRunner refusing;
    refusing.Answer(
        "echo usid > /sys/class/unifykeys/name",
        "/system/bin/sh: can't create /sys/class/unifykeys/name: Permission denied\r\n");
    const BurnResult refused = BurnSerial(2, kAddress, kSerial, refusing, prober, options);
    EXPECT_EQ(refused.Outcome, BurnOutcome::ReadFailed);
    EXPECT_EQ(refused.Detail,
              "读取现有串号时: usid (unifykeys): /system/bin/sh: can't create "
              "/sys/class/unifykeys/name: Permission denied");
    EXPECT_FALSE(refused.SerialSent);
    EXPECT_EQ(refusing.Lines().size(), 5u);
    EXPECT_EQ(seen.size(), 1u);
}

// Families without a read form are told apart by the box id alone: it is read for them too,
// in one line, and reaches the hook. A box adb loses on that line gets nothing of the recipe.
TEST(BurnSerial, TheBoxIdIsReadBeforeTheFirstWriteOfEveryFamily) {
    for (const int recipe : {0, 5, 6, 3}) {
        SCOPED_TRACE("recipe " + std::to_string(recipe));
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, RecipePort(recipe));
        AnswerBlank(runner, recipe);
        runner.Answer("/proc/cpuinfo", "\nprocessor : 0\nSerial : 00000000C0FFEE01\n");
        std::string hookSaw = "(not asked)";
        BurnOptions options = kNoReadBack;
        options.BeforeCarrying = [&hookSaw](const PresentIdentity& present) {
            hookSaw = present.BoxId;
            return std::string();
        };
        const BurnResult result = BurnSerial(recipe, kAddress, kSerial, runner, prober, options);
        EXPECT_EQ(result.Outcome, BurnOutcome::Burned);
        EXPECT_EQ(result.BoxId, "00000000c0ffee01");
        EXPECT_EQ(hookSaw, "00000000c0ffee01");
        EXPECT_EQ(runner.Lines(), Expected(recipe));

        FakeRunner lost;
        lost.Answer("/proc/cpuinfo", "error: device offline\n");
        const BurnResult failed = BurnSerial(recipe, kAddress, kSerial, lost, prober, options);
        EXPECT_EQ(failed.Outcome, BurnOutcome::TransportFailed);
        EXPECT_EQ(failed.Detail, "读取盒子标识时: error: device offline");
        EXPECT_FALSE(failed.SerialSent);
        EXPECT_FALSE(failed.BoxIdRead);
        const Lines all = Expected(recipe);
        EXPECT_EQ(lost.Lines(), Lines(all.begin(), all.begin() + 4));
    }
}

TEST(BurnSerial, MissingAdbFailsAfterTheDisconnectAttempt) {
    FakeRunner runner;
    FakeProber prober;
    prober.Open(kAddress, 5555);
    runner.SetAdbMissing();
    EXPECT_EQ(BurnSerial(0, kAddress, kSerial, runner, prober).Outcome, BurnOutcome::AdbNotStarted);
    EXPECT_NE(BurnSerial(0, kAddress, kSerial, runner, prober).Outcome, BurnOutcome::Burned);
    EXPECT_EQ(runner.Lines(),
              (Lines{"adb disconnect 192.168.1.101:5555", "adb disconnect 192.168.1.101:5555"}));
}

}  // namespace
}  // namespace quenlor
