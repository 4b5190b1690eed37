// Burns through the real adb client into boxes whose link fails: each must end in "烧写失败!"
// with adb's reason, and a burn must reach its own box alone while others share the server.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "boxsim/box_layout.h"
#include "burn/burn_serial.h"
#include "burn/failure_words.h"
#include "burn/recipes.h"
#include "e2e_support.h"
#include "link/probes.h"
#include "run_process.h"
#include "sample_serials.h"
#include "simulated_boxes.h"

extern char** environ;

namespace quenlor::test {
namespace {

constexpr int kRecipeFour = 4;  // two dd lines into mmcblk0p4, port 5555

struct Fault {
    const char* Name;
    const char* Address;
    void (*Apply)(BoxSpec&);
    // The operator's second line; "{box}" stands for ADDRESS:5555, and a closing "..." asks
    // for the beginning only.
    std::string Detail;
    std::size_t RecipeLinesReceived;  // after the box id and two reads of what the box holds
    const char* Words;                // the operator's words for it (OperatorWords)
};

std::string WithBox(std::string text, const std::string& box) {
    const std::size_t at = text.find("{box}");
    if (at != std::string::npos) {
        text.replace(at, 5, box);
    }
    return text;
}

const std::vector<Fault> kFaults = {
    // adb words these two either way ("failed to connect to ...", "error: protocol fault ...").
    {"Mute", "127.0.62.1", [](BoxSpec& s) { s.Mute = true; }, "连接失败: ...", 0, "找不到机顶盒"},
    {"Unauthorized", "127.0.62.2", [](BoxSpec& s) { s.DenyAuth = true; },
     "连接失败: failed to authenticate to {box}", 0, "机顶盒未授权: 请在机顶盒上允许 USB 调试"},
    {"DropAtConnect", "127.0.62.3", [](BoxSpec& s) { s.DropAtConnect = true; }, "连接失败: ...", 0,
     "找不到机顶盒"},
    // The dropped line itself gives adb no error; the next one finds the box offline.
    {"DropAtFirstLine", "127.0.62.4", [](BoxSpec& s) { s.DropOn = "seek=$((0x24))"; },
     "第 2 行: error: device offline", 1, "机顶盒已断开"},
    {"DropAtLastLine", "127.0.62.5", [](BoxSpec& s) { s.DropOn = "seek=$((0x54))"; },
     "第 2 行: error: device offline", 2, "机顶盒已断开"},
    {"NeverAnswersALine", "127.0.62.6", [](BoxSpec& s) { s.HangOn = "seek=$((0x24))"; },
     "第 1 行: adb 无响应 (2 秒)", 1, "机顶盒无响应"},
};

class BurnIntoFaultyBox : public ::testing::TestWithParam<Fault> {};

TEST_P(BurnIntoFaultyBox, FailsWithAdbsReasonAndWritesNothingAfterIt) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const Fault& fault = GetParam();
    BoxSpec spec = Box(fault.Address, {5555});
    fault.Apply(spec);
    SimulatedBoxes boxes({spec});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string before = boxes.PartitionBytes(0, "mmcblk0p4", 0, boxsim::kPartitionSize);

    RecordingRunner runner;
    BurnOptions options;
    options.LineTimeLimitMs = 1500;  // the product waits 20 s
    const BurnResult result =
        BurnSerial(kRecipeFour, fault.Address, kSerial, runner, SystemProbes(), options);

    EXPECT_NE(result.Outcome, BurnOutcome::Burned);
    const std::string detail = WithBox(fault.Detail, std::string(fault.Address) + ":5555");
    if (detail.ends_with("...")) {
        EXPECT_TRUE(result.Detail.starts_with(detail.substr(0, detail.size() - 3)) &&
                    result.Detail.size() > detail.size())
            << result.Detail;
    } else {
        EXPECT_EQ(result.Detail, detail);
    }
    EXPECT_EQ(OperatorWords(result.Failure), fault.Words) << result.Detail;
    const bool reached = !detail.starts_with("连接失败");
    // The box id and two reads of what the box holds come before the recipe.
    EXPECT_EQ(boxes.CommandLog(0).size(), reached ? 3 + fault.RecipeLinesReceived : 0);
    if (fault.RecipeLinesReceived < 2) {
        // The serial at 0x54 never landed.
        EXPECT_EQ(boxes.PartitionBytes(0, "mmcblk0p4", 0x54, 32), before.substr(0x54, 32));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, BurnIntoFaultyBox, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& test) {
                             return std::string(test.param.Name);
                         });

// The operator's view: the verdict on standard output, adb's reason on standard error.
TEST(CliBurnFaults, UnauthorizedBoxFailsWithTheReason) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    BoxSpec spec = Box("127.0.62.10", {5555});
    spec.DenyAuth = true;
    SimulatedBoxes boxes({spec});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const ProcessResult result = Cli(
        {"burn", "--ip", "127.0.62.10", "--model", "EC6108V9", "--serial", kSerial, "--no-ledger"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, "烧写失败!\n连接失败: failed to authenticate to 127.0.62.10:5555\n");
    EXPECT_TRUE(boxes.CommandLog(0).empty());
}

// One Ctrl-C while a line hangs on the box: the adb call in flight ends at once, the burn
// fails and the tool exits 130 instead of waiting out the line's limit.
TEST(CliBurnFaults, CtrlCEndsTheHangingLineAtOnce) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    BoxSpec spec = Box("127.0.62.11", {5555});
    spec.HangOn = "seek=$((0x24))";
    SimulatedBoxes boxes({spec});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<std::string> args{std::string(QUENLOR_BIN_DIR) + "/quenlor-cli",
                                  "burn",
                                  "--ip",
                                  "127.0.62.11",
                                  "--model",
                                  "EC6108V9",
                                  "--serial",
                                  kSerial,
                                  "--no-ledger"};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // Three getprops (the model read again), the box id, two reads of what the box holds, then
    // the line that hangs.
    for (int i = 0; i < 1000 && boxes.CommandLog(0).size() < 7; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(boxes.CommandLog(0).size(), 7u);
    ::kill(child, SIGINT);
    std::string output;
    char buffer[512];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(output, "烧写失败!\n第 1 行: 已中止\n");
}

// Another process connects and disconnects a second box on the same adb server all along;
// every burn still lands in its own box and never in the other.
TEST(BurnSharedServer, WritesOnlyItsOwnBoxWhileAnotherProcessSwitchesBoxes) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const std::string target = "127.0.62.20";
    const std::string bystander = "127.0.62.21:5555";
    SimulatedBoxes boxes({Box(target, {5555}), Box("127.0.62.21", {5555})});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    std::atomic<bool> done{false};
    std::thread other([&] {
        while (!done.load()) {
            RunProcess({"adb", "connect", bystander});
            RunProcess({"adb", "-s", bystander, "shell", "getprop", "ro.product.model"});
            RunProcess({"adb", "disconnect", bystander});
        }
    });
    const auto plan = PlanRecipe(kRecipeFour, target, kSerial);
    for (int round = 0; round < 3; ++round) {
        RecordingRunner runner;
        const BurnResult result = BurnSerial(kRecipeFour, target, kSerial, runner, SystemProbes());
        EXPECT_EQ(result.Outcome, BurnOutcome::Burned) << result.Detail;
    }
    done.store(true);
    other.join();

    EXPECT_EQ(boxes.PartitionBytes(0, "mmcblk0p4", 0x54, 32), kSerial);
    EXPECT_EQ(boxes.PartitionBytes(0, "mmcblk0p4", 0x24, 6), "\x45\x67\x89\xAB\xCD\xEF");
    // Each round: the box id, a read of what the box holds, the recipe's two partition lines,
    // then one read-back of each.
    EXPECT_EQ(boxes.CommandLog(0).size(), 3 * (plan->Lines.size() + 5));
    for (const std::string& command : boxes.CommandLog(1)) {
        EXPECT_EQ(command, "getprop ro.product.model");
    }
    EXPECT_EQ(boxes.PartitionBytes(1, "mmcblk0p4", 0, boxsim::kPartitionSize),
              std::string(boxsim::kPartitionSize, '\0'));
}

}  // namespace
}  // namespace quenlor::test
