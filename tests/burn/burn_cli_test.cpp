// quenlor-cli burn and models, run as the operator runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "burn/write_command.h"
#include "discovery/box_hardware_id.h"
#include "e2e_support.h"
#include "run_process.h"
#include "sample_serials.h"
#include "simulated_boxes.h"

namespace quenlor::test {
namespace {

// The ledger has tests of its own; here a burn records nothing, so runs do not meet each
// other's serials as burnt.
ProcessResult CliOffLedger(std::vector<std::string> args) {
    if (args.front() == "burn") {
        args.push_back("--no-ledger");
    }
    return Cli(std::move(args));
}

TEST(CliModels, ListsIndexNameRecipeAndPortOfEveryModel) {
    const ProcessResult result = CliOffLedger({"models"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output,
              "0\tCM101s\t0\t5555\n"
              "1\tCM101s-2_HN\t7\t5888\n"
              "2\tCM201-2_ZN\t0\t5555\n"
              "3\tCM201-2_CH\t5\t5555\n"
              "4\tM301H_ZN0_HA47\t0\t5555\n"
              "5\tM301H_U_HN\t8\t30016\n"
              "6\tMG100-U_HN\t3\t5555\n"
              "7\tM101_UM_HN\t3\t5555\n"
              "8\tUNT400B\t3\t5555\n"
              "9\tUNT400C\t3\t5555\n"
              "10\tE900V21E\t6\t5555\n"
              "11\tMGV2000-U_HN\t2\t5555\n"
              "12\tEC6108V9\t4\t5555\n"
              "13\tHG680V\t7\t5888\n"
              "14\tMG100-U-M1_HN\t9\t5555\n"
              "15\tEC6109M\t4\t5555\n"
              "16\tCM201-1_CW\t6\t5555\n"
              "17\tZTE-B860A\t10\t5555\n");
}

struct CliCase {
    const char* Name;
    std::vector<std::string> Args;
    int ExitCode;
    std::string Output;  // exact, or (when ending in "...") its beginning
};

// Just before the first write: the model read again, with the scan's lines, and the box id.
std::string ModelLines(const std::string& endpoint) {
    std::string lines;
    for (const char* property : {"ro.build.equipment", "ro.build.id", "ro.product.model"}) {
        lines += "adb -s " + endpoint + " shell getprop " + property + "\n";
    }
    return lines + BoxIdLine(endpoint) + "\n";
}

const std::string kRecipeFourReads =
    R"(adb shell "dd if=/dev/block/mmcblk0p4 bs=1 skip=36 count=6 2>/dev/null | od -An -tx1 -v")"
    "\n"
    R"(adb shell "dd if=/dev/block/mmcblk0p4 bs=1 skip=84 count=32 2>/dev/null | od -An -tx1 -v")"
    "\n";

// The connection, the model, what the box holds, the recipe and the link check after it.
const std::string kRecipeFourLines =
    "adb disconnect 192.168.1.101:5555\n"
    "adb connect 192.168.1.101:5555\n"
    "adb wait-for-device\n" +
    ModelLines("192.168.1.101:5555") + kRecipeFourReads +
    R"(adb shell "echo -ne "\\x45\\x67\\x89\\xab\\xcd\\xef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x24)) conv=notrunc")"
    "\n"
    R"(adb shell "echo -ne "0123456789ABCDEF0123456789abcdef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x54)) conv=notrunc")"
    "\n"
    "adb get-state\n";

const std::string kRecipeTenReads =
    R"(adb shell "echo mac > /sys/class/aml_keys/aml_keys/key_name")"
    "\n"
    R"(adb shell "cat /sys/class/aml_keys/aml_keys/key_read")"
    "\n"
    R"(adb shell "echo usid > /sys/class/aml_keys/aml_keys/key_name")"
    "\n"
    R"(adb shell "cat /sys/class/aml_keys/aml_keys/key_read")"
    "\n";

const std::string kRecipeEightRead =
    R"(adb shell "dd if=/dev/block/mmcblk0p14 bs=1 skip=8 count=62 2>/dev/null | od -An -tx1 -v")"
    "\n";

const std::vector<CliCase> kDryRuns = {
    {"RecipeFourByNameReadsBackAfterTheRecipe",
     {"burn", "--ip", "192.168.1.101", "--model", "EC6108V9", "--serial", kSerial, "--dry-run"},
     0,
     kRecipeFourLines + kRecipeFourReads + "adb get-state\n"},
    {"RecipeFourWithoutReadBack",
     {"burn", "--ip", "192.168.1.101", "--model", "EC6108V9", "--serial", kSerial, "--dry-run",
      "--no-verify"},
     0,
     kRecipeFourLines},
    {"RecipeTenReadsEachKeyAfterSelectingIt",
     {"burn", "--ip", "192.168.1.101", "--model", "ZTE-B860A", "--serial", kSerial, "--dry-run"},
     0,
     "adb disconnect 192.168.1.101:5555\n"
     "adb connect 192.168.1.101:5555\n"
     "adb wait-for-device\n" +
         ModelLines("192.168.1.101:5555") + kRecipeTenReads +
         R"(adb shell "echo mac > /sys/class/aml_keys/aml_keys/key_name")"
         "\n"
         R"(adb shell "echo -n 45:67:89:ab:cd:ef | busybox hexdump -n 20 -v -e '/1 \"%02X\"' > /sys/class/aml_keys/aml_keys/key_write")"
         "\n"
         R"(adb shell "echo usid > /sys/class/aml_keys/aml_keys/key_name")"
         "\n"
         R"(adb shell "echo -n 0123456789ABCDEF0123456789abcdef | hexdump -n 20 -v -e '/1 \"%02X\"' > /sys/class/aml_keys/aml_keys/key_write")"
         "\n"
         "adb get-state\n" +
         kRecipeTenReads + "adb get-state\n"},
    {"RecipeEightByIndexWithRestartAndCanonicalAddress",
     {"burn", "--ip", "192.168.001.101", "--model-index", "5", "--serial", kSerial, "--reboot",
      "--dry-run"},
     0,
     "adb disconnect 192.168.1.101:30016\n"
     "adb connect 192.168.1.101:30016\n"
     "adb wait-for-device\n" +
         ModelLines("192.168.1.101:30016") + kRecipeEightRead +
         R"(adb -s 192.168.1.101:30016 shell " echo -ne "01070422345010626789AB08032CDE12012F04042012303122456789abcdef" | dd of=/dev/block/mmcblk0p14 bs=1 seek=8")"
         "\n"
         "adb get-state\n" +
         kRecipeEightRead + "adb get-state\n" +
         "adb shell am start -n com.huawei.stb.tm/.ui.activity.LogoutActivity\n"
         "adb shell input keyevent 19 && input keyevent 23 && input keyevent 23\n"},
    {"NoModelSelected",
     {"burn", "--ip", "192.168.1.101", "--model-index", "-1", "--serial", kSerial, "--dry-run"},
     1,
     "adb disconnect\n"},
    {"InvalidSerial",
     {"burn", "--ip", "192.168.1.101", "--model-index", "0", "--serial", "0123", "--dry-run"},
     2,
     "串号不合法\n"},
    {"InvalidSerialWithoutDryRunSendsNothing",
     {"burn", "--ip", "192.168.1.101", "--model-index", "0", "--serial",
      "0123456789ABCDEF 123456789abcdef"},
     2,
     "串号不合法\n"},
    {"UnknownModelName",
     {"burn", "--ip", "192.168.1.101", "--model", "CM101S", "--serial", kSerial, "--dry-run"},
     2,
     "quenlor-cli: --model: unknown model CM101S..."},
    {"NoModelOption",
     {"burn", "--ip", "192.168.1.101", "--serial", kSerial, "--dry-run"},
     2,
     "quenlor-cli: burn: --model or --model-index is required\n"},
    {"AddressWithExtraArguments",
     {"burn", "--ip", "192.168.1.101 shell reboot", "--model-index", "0", "--serial", kSerial,
      "--dry-run"},
     2,
     "quenlor-cli: --ip: not a dotted IPv4 address..."},
    {"AddressOutOfRange",
     {"burn", "--ip", "192.168.1.256", "--model-index", "0", "--serial", kSerial, "--dry-run"},
     2,
     "quenlor-cli: --ip: not a dotted IPv4 address..."},
};

class CliBurn : public ::testing::TestWithParam<CliCase> {};

TEST_P(CliBurn, PrintsAndExitsAsExpected) {
    const CliCase& c = GetParam();
    const ProcessResult result = CliOffLedger(c.Args);
    EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Output;
    const std::string ellipsis = "...";
    if (c.Output.size() > 3 && c.Output.compare(c.Output.size() - 3, 3, ellipsis) == 0) {
        EXPECT_EQ(result.Output.rfind(c.Output.substr(0, c.Output.size() - 3), 0), 0u)
            << result.Output;
    } else {
        EXPECT_EQ(result.Output, c.Output);
    }
}

INSTANTIATE_TEST_SUITE_P(DryRunsAndRefusals, CliBurn, ::testing::ValuesIn(kDryRuns),
                         [](const ::testing::TestParamInfo<CliCase>& test) {
                             return std::string(test.param.Name);
                         });

// With --reboot the tool must not exit before its restart lines reached the box.
TEST(CliBurnE2e, BurnsAndWaitsForTheRestart) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const std::string address = "127.0.60.60";
    SimulatedBoxes boxes({Box(address, {5555})});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const ProcessResult result = CliOffLedger(
        {"burn", "--ip", address, "--model", "E900V21E", "--serial", kSerial, "--reboot"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, "烧写成功!\nunverifiable: 此型号无法读回\n");
    EXPECT_EQ(boxes.ToolValue(0, "skset", "sn"), kSerial);
    // A box no rule recognises keeps the model the operator chose.
    EXPECT_EQ(boxes.CommandLog(0),
              (std::vector<std::string>{
                  "getprop ro.build.equipment", "getprop ro.build.id", "getprop ro.product.model",
                  kBoxIdShellCommand, "skset sn 0123456789ABCDEF0123456789abcdef",
                  "skset mac 45:67:89:ab:cd:ef",
                  "am start -n com.huawei.stb.tm/.ui.activity.LogoutActivity",
                  "input keyevent 19 && input keyevent 23 && input keyevent 23"}));
}

TEST(CliBurnE2e, UnreachableBoxFails) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const ProcessResult result =
        CliOffLedger({"burn", "--ip", "127.0.60.61", "--model-index", "0", "--serial", kSerial});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, "烧写失败!\n连接失败: 端口 5555 无响应\n");
}

TEST(CliBurnE2e, MissingAdbIsNamedOnStandardError) {
    const char* path = std::getenv("PATH");
    const std::string saved = path == nullptr ? "" : path;
    ::setenv("PATH", "/nonexistent-quenlor-burn", 1);
    const ProcessResult result =
        CliOffLedger({"burn", "--ip", "127.0.60.62", "--model-index", "0", "--serial", kSerial});
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, std::string("烧写失败!\n未找到 adb 程序。") + kMsgAdbInstall + "\n");
}

}  // namespace
}  // namespace quenlor::test
