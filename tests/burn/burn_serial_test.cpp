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

Lines Expected(int recipeId) {
    Lines lines{"adb disconnect",
                "adb connect 192.168.1.101:" + std::to_string(RecipePort(recipeId))};
    const auto plan = PlanRecipe(recipeId, kAddress, kSerial);
    lines.insert(lines.end(), plan->Lines.begin(), plan->Lines.end());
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

TEST(BurnSerial, UnknownRecipeOnlyDisconnects) {
    for (int recipe : {99, 11, -1}) {
        SCOPED_TRACE(recipe);
        FakeRunner runner;
        FakeProber prober;
        prober.Open(kAddress, 5555);
        EXPECT_FALSE(BurnSerial(recipe, kAddress, kSerial, runner, prober));
        EXPECT_EQ(runner.Lines(), Lines{"adb disconnect"});
        EXPECT_TRUE(prober.Probes().empty());
    }
}

TEST(BurnSerial, ClosedPortOnlyDisconnectsForEveryRecipe) {
    for (int recipe = 0; recipe < kRecipeCount; ++recipe) {
        SCOPED_TRACE("recipe " + std::to_string(recipe));
        FakeRunner runner;
        FakeProber prober;  // nothing open
        EXPECT_EQ(BurnSerialEx(recipe, kAddress, kSerial, runner, prober).Outcome,
                  BurnOutcome::NotConnected);
        EXPECT_EQ(runner.Lines(), Lines{"adb disconnect"});
    }
}

TEST(BurnSerial, RefusedConnectionSendsNoRecipeLine) {
    FakeRunner runner;
    FakeProber prober;
    prober.Open(kAddress, 5555);
    runner.Answer("adb connect", "failed to connect to '192.168.1.101:5555'\nunable to connect");
    EXPECT_EQ(BurnSerialEx(0, kAddress, kSerial, runner, prober).Outcome,
              BurnOutcome::NotConnected);
    EXPECT_EQ(runner.Lines(), (Lines{"adb disconnect", "adb connect 192.168.1.101:5555"}));
}

TEST(BurnSerial, RecipeNineJudgesTheListingOfDataLocal) {
    struct Case {
        const char* Listing;
        BurnOutcome Outcome;
    };
    const Case cases[] = {
        {"ls: /data/local: Permission denied\r\n", BurnOutcome::RightsRefused},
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
    EXPECT_EQ(runner.Lines(), (Lines{"adb disconnect", "adb disconnect"}));
}

}  // namespace
}  // namespace quenlor
