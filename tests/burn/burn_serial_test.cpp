#include "burn/burn_serial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "burn/read_back.h"
#include "burn/recipes.h"
#include "fake_link.h"

namespace quenlor {
namespace {

using test::FakeProber;
using test::FakeRunner;
using Lines = std::vector<std::string>;

constexpr const char* kSerial = "0123456789ABCDEF0123456789abcdef";
constexpr const char* kAddress = "192.168.1.101";
// These cases are about what the recipe sends; the read-back after it has tests of its own.
const BurnOptions kNoReadBack{false};

std::string Endpoint(int recipeId) {
    return std::string(kAddress) + ":" + std::to_string(RecipePort(recipeId));
}

Lines RecipeLines(int recipeId) {
    return PlanRecipe(recipeId, kAddress, kSerial)->Lines;
}

// The first `sent` recipe lines (all when negative), and the link check after a whole recipe.
Lines Expected(int recipeId, int sent = -1) {
    Lines lines{"adb disconnect " + Endpoint(recipeId), "adb connect " + Endpoint(recipeId),
                "adb wait-for-device"};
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
        EXPECT_EQ(BurnSerialEx(recipe, kAddress, kSerial, runner, prober, kNoReadBack).Outcome,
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
    BurnOptions options;
    options.LineTimeLimitMs = 1234;
    EXPECT_EQ(BurnSerialEx(7, kAddress, kSerial, runner, prober, options).Outcome,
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

TEST(BurnSerial, UnknownRecipeRunsNothing) {
    for (int recipe : {99, 11, -1}) {
        SCOPED_TRACE(recipe);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, 5555);
        EXPECT_EQ(BurnSerialEx(recipe, kAddress, kSerial, runner, prober).Outcome,
                  BurnOutcome::NoRecipe);
        EXPECT_EQ(runner.Lines(), Lines{});
        EXPECT_TRUE(prober.Probes().empty());
    }
}

TEST(BurnSerial, ClosedPortOnlyDisconnectsItsBoxForEveryRecipe) {
    for (int recipe = 0; recipe < kRecipeCount; ++recipe) {
        SCOPED_TRACE("recipe " + std::to_string(recipe));
        FakeRunner runner;
        FakeProber prober;  // nothing open
        const BurnResult result = BurnSerialEx(recipe, kAddress, kSerial, runner, prober);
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
        const BurnResult result = BurnSerialEx(0, kAddress, kSerial, runner, prober);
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
        if (*c.Output == '\0') {
            runner.Hang(c.LineHas);
        } else {
            runner.Answer(c.LineHas, c.Output);
        }
        const BurnResult result = BurnSerialEx(c.Recipe, kAddress, kSerial, runner, prober);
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
    const BurnResult result = BurnSerialEx(5, kAddress, kSerial, runner, prober);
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
        runner.Answer("ls /data/local", c.Listing);
        EXPECT_EQ(BurnSerialEx(9, kAddress, kSerial, runner, prober, kNoReadBack).Outcome,
                  c.Outcome);
        EXPECT_EQ(runner.Lines(), Expected(9));  // the five writes went out all the same
    }
}

// Only the last line's output counts: a refusal earlier in the recipe changes nothing.
TEST(BurnSerial, OutputOfOtherLinesIsNotJudged) {
    for (int recipe : {2, 9, 5}) {
        SCOPED_TRACE(recipe);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, RecipePort(recipe));
        runner.Answer("echo 1 >", "sh: error: closed\r\n");
        runner.Answer("unifykeys", "Permission denied");
        runner.Answer("writedeviceinfo", "/system/bin/sh: writedeviceinfo: not found");
        EXPECT_EQ(BurnSerialEx(recipe, kAddress, kSerial, runner, prober, kNoReadBack).Outcome,
                  BurnOutcome::Burned);
    }
}

// The read-back comes after every recipe line, and its finding decides the burn.
TEST(BurnSerial, ReadBackFollowsTheRecipeAndDecides) {
    struct Case {
        int Recipe;
        const char* Answer;  // what the first read answers instead of a healthy box's
        BurnOutcome Outcome;
        Verification Check;
    };
    const Case cases[] = {
        {2, nullptr, BurnOutcome::Burned, Verification::Verified},
        {4, nullptr, BurnOutcome::Burned, Verification::Verified},
        {2, "0123\r\n", BurnOutcome::Mismatch, Verification::Mismatch},
        {6, nullptr, BurnOutcome::Burned, Verification::Unverifiable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Recipe);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, RecipePort(c.Recipe));
        const auto exchange =
            HealthyReadBack(PlanReadBack(PlanRecipe(c.Recipe, kAddress, kSerial)->Lines, kSerial));
        Lines expected = Expected(c.Recipe);
        for (const auto& [line, answer] : exchange) {
            const bool firstRead = !c.Answer ? false : line.find("cat ") != std::string::npos;
            runner.AnswerOnce(line, firstRead ? c.Answer : answer);
            expected.push_back(line);
            if (firstRead) {
                break;
            }
        }
        const BurnResult result = BurnSerialEx(c.Recipe, kAddress, kSerial, runner, prober);
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(result.Check, c.Check);
        EXPECT_EQ(runner.Lines(), expected);
    }
}

TEST(BurnSerial, MissingAdbFailsAfterTheDisconnectAttempt) {
    FakeRunner runner;
    FakeProber prober;
    prober.Open(kAddress, 5555);
    runner.SetAdbMissing();
    EXPECT_EQ(BurnSerialEx(0, kAddress, kSerial, runner, prober).Outcome,
              BurnOutcome::AdbNotStarted);
    EXPECT_FALSE(BurnSerial(0, kAddress, kSerial, runner, prober));
    EXPECT_EQ(runner.Lines(),
              (Lines{"adb disconnect 192.168.1.101:5555", "adb disconnect 192.168.1.101:5555"}));
}

}  // namespace
}  // namespace quenlor
