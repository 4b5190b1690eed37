// quenlor-cli read on simulated boxes: what each readable family holds after a burn, with the
// ledger's record of it; a firmware-tool family claims nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "burn/model_recognition.h"
#include "burn/model_table.h"
#include "burn/recipes.h"
#include "e2e_support.h"
#include "run_process.h"
#include "sample_serials.h"
#include "simulated_boxes.h"
#include "temp_folder.h"

namespace quenlor::test {
namespace {

// A box of the model, with the properties that tell it.
BoxSpec BoxOf(const std::string& address, int model) {
    BoxSpec spec = Box(address, {RecipePort(RecipeForModel(model))});
    const ReportedTexts texts = TextsOfModel(model);
    spec.Equipment = texts.Equipment;
    spec.BuildId = texts.BuildId;
    spec.Model = texts.Model;
    return spec;
}

struct ReadCase {
    const char* Model;
    const char* Address;
    std::string Shown;  // the lines after "型号:", before the ledger's
};

const std::vector<ReadCase> kReadCases = {
    {"MGV2000-U_HN", "127.0.164.1",
     "串号: 0123456789ABCDEF0123456789abcdef\nMAC: 45:67:89:AB:CD:EF\n"},
    {"MG100-U_HN", "127.0.164.2",
     "串号: 0123456789ABCDEF0123456789abcdef\nMAC: (无)\n说明: 该型号不单独保存 MAC\n"},
    {"EC6108V9", "127.0.164.3", "串号: 0123456789ABCDEF0123456789abcdef\nMAC: 45:67:89:AB:CD:EF\n"},
    {"HG680V", "127.0.164.4", "串号: 0123456789ABCDEF0123456789abcdef\nMAC: 45:67:89:AB:CD:EF\n"},
    {"M301H_U_HN", "127.0.164.5",
     "串号: 0123456789ABCDEF0123456789abcdef\nMAC: (无)\n说明: 该型号不单独保存 MAC\n"},
    {"MG100-U-M1_HN", "127.0.164.6",
     "串号: 0123456789ABCDEF0123456789abcdef\nMAC: 45:67:89:AB:CD:EF\n"},
    {"ZTE-B860A", "127.0.164.7",
     "串号: 0123456789ABCDEF0123\nMAC: 45:67:89:AB:CD:EF\n说明: aml_keys 只保存串号的前 20 "
     "个字符\n"},
};

class ReadBox : public ::testing::TestWithParam<ReadCase> {};

// Burnt and recorded first; read back without naming the model, which the box tells.
TEST_P(ReadBox, ShowsWhatItHoldsAndTheLedgersRecord) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const ReadCase& c = GetParam();
    const int model = FindModel(c.Model);
    SimulatedBoxes boxes({BoxOf(c.Address, model)});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    TempFolder folder;
    const std::string ledger = (folder.Path() / "ledger.db").string();

    const ProcessResult blank = Cli({"read", "--ip", c.Address, "--no-ledger"});
    EXPECT_EQ(blank.ExitCode, 0) << blank.Output;
    EXPECT_NE(blank.Output.find("串号: (无)\n"), std::string::npos) << blank.Output;

    const ProcessResult burn = Cli({"burn", "--ip", c.Address, "--model", c.Model, "--serial",
                                    kSerial, "--ledger", ledger, "--create"});
    ASSERT_EQ(burn.ExitCode, 0) << burn.Output;

    const ProcessResult read = Cli({"read", "--ip", c.Address, "--ledger", ledger});
    EXPECT_EQ(read.ExitCode, 0) << read.Output;
    const std::string head = "机顶盒: " + std::string(c.Address) + ":" +
                             std::to_string(RecipePort(RecipeForModel(model))) +
                             "\n型号: " + c.Model + "\n盒子标识: " + boxes.CidOf(0) + "\n" +
                             c.Shown + "记录: ";
    EXPECT_EQ(read.Output.rfind(head, 0), 0u) << read.Output;
    const std::string tail = " · " + std::string(c.Address) + " · succeeded\n";
    EXPECT_TRUE(read.Output.ends_with(tail)) << read.Output;
}

INSTANTIATE_TEST_SUITE_P(Families, ReadBox, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& test) {
                             std::string name;
                             for (const char c : std::string(test.param.Model)) {
                                 name += c == '-' ? '_' : c;
                             }
                             return name;
                         });

// A firmware-tool family still shows its box id: here its SoC's serial, as it has no CID.
TEST(ReadBox, JsonKeysAndAFirmwareToolFamilyClaimsNothing) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    BoxSpec tooled = BoxOf("127.0.164.21", FindModel("E900V21E"));
    tooled.NoCid = true;
    tooled.CpuSerial = "290B1000010D1900";
    SimulatedBoxes boxes({BoxOf("127.0.164.20", FindModel("EC6108V9")), tooled});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    const ProcessResult json = Cli(
        {"read", "--ip", "127.0.164.20", "--model", "EC6108V9", "--format", "json", "--no-ledger"});
    EXPECT_EQ(json.ExitCode, 0);
    EXPECT_EQ(json.Output,
              "{\"address\": \"127.0.164.20\", \"port\": 5555, \"model\": \"EC6108V9\", "
              "\"box_id\": \"" +
                  boxes.CidOf(0) +
                  "\", \"readable\": true, \"serial\": \"\", \"mac\": \"\", \"ledger\": null}\n");

    const ProcessResult tool = Cli({"read", "--ip", "127.0.164.21", "--no-ledger"});
    EXPECT_EQ(tool.ExitCode, 1);
    EXPECT_EQ(tool.Output,
              "机顶盒: 127.0.164.21:5555\n型号: E900V21E\n盒子标识: 290b1000010d1900\n"
              "该型号无读取方式\n");
    EXPECT_TRUE(boxes.CommandLog(1).size() == 4u);  // only the model and the box id were asked
    const ProcessResult toolJson =
        Cli({"read", "--ip", "127.0.164.21", "--model-index", "10", "--format", "json"});
    EXPECT_EQ(toolJson.ExitCode, 1);
    EXPECT_EQ(toolJson.Output,
              "{\"address\": \"127.0.164.21\", \"port\": 5555, \"model\": \"E900V21E\", "
              "\"box_id\": \"290b1000010d1900\", \"readable\": false, \"serial\": null, \"mac\": "
              "null, \"ledger\": null}\n");
}

TEST(ReadBox, UnreachableUnreadableAndUsage) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    BoxSpec refusing = BoxOf("127.0.164.30", FindModel("MGV2000-U_HN"));
    refusing.NotRoot = true;
    SimulatedBoxes boxes({refusing, Box("127.0.164.31", {5555})});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const struct {
        std::vector<std::string> Args;
        int ExitCode;
        const char* OutputStart;
    } cases[] = {
        {{"read", "--ip", "127.0.164.39"}, 1, "quenlor-cli: read: 连接失败: 127.0.164.39 无响应"},
        {{"read", "--ip", "127.0.164.39", "--model", "EC6108V9"},
         1,
         "quenlor-cli: read: 连接失败: "},
        {{"read", "--ip", "127.0.164.30", "--no-ledger"},
         1,
         "quenlor-cli: read: usid (unifykeys): "},
        {{"read", "--ip", "127.0.164.31"}, 1, "quenlor-cli: read: 型号未识别, 请用 --model 指定"},
        {{"read", "--ip", "127.0.164"}, 2, "quenlor-cli: --ip: not a dotted IPv4 address"},
        {{"read", "--ip", "127.0.164.30", "--model", "NoSuch"}, 2, "quenlor-cli: read: no such"},
        {{"read", "--ip", "127.0.164.30", "--format", "xml"}, 2, "quenlor-cli: --format"},
        {{"read", "--ip", "127.0.164.30", "--model", "EC6108V9", "--model-index", "1"},
         2,
         "quenlor-cli: "},
    };
    for (const auto& c : cases) {
        const ProcessResult result = Cli(c.Args);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Output;
        EXPECT_EQ(result.Output.rfind(c.OutputStart, 0), 0u) << result.Output;
    }
}

}  // namespace
}  // namespace quenlor::test
