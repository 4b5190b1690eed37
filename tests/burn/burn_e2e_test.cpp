// Burns through the real adb client into simulated boxes and reads back what landed there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "boxsim/box_layout.h"
#include "burn/burn_serial.h"
#include "burn/model_table.h"
#include "burn/read_back.h"
#include "burn/recipes.h"
#include "burn/write_command.h"
#include "discovery/box_hardware_id.h"
#include "e2e_support.h"
#include "link/command_line.h"
#include "link/probes.h"
#include "sample_serials.h"
#include "simulated_boxes.h"

namespace quenlor::test {
namespace {

constexpr const char* kMac = "45:67:89:ab:cd:ef";
constexpr const char* kTagged = "01070422345010626789AB08032CDE12012F04042012303122456789abcdef";
constexpr const char* kRestartLogout = "am start -n com.huawei.stb.tm/.ui.activity.LogoutActivity";
constexpr const char* kRestartKeys = "input keyevent 19 && input keyevent 23 && input keyevent 23";

struct PartitionWrite {
    const char* Partition;
    std::size_t Offset;
    std::string Bytes;
};
struct StoredValue {
    const char* Store;  // a key store, or a tool for tool values
    const char* Name;
    std::string Value;
};
struct RecipeEffect {
    std::vector<PartitionWrite> Partitions;
    std::vector<StoredValue> Keys;
    std::vector<StoredValue> Tools;
    std::vector<std::string> PmCalls;
};

// What each recipe leaves on a box for the serial above, byte for byte.
RecipeEffect EffectOf(int recipeId) {
    const std::string serial = kSerial;
    const std::string mac = kMac;
    const std::vector<StoredValue> unifykeys = {{"unifykeys", "usid", serial + "\n"},
                                                {"unifykeys", "mac", mac + "\n"}};
    switch (recipeId) {
        case 0:
            return {{},
                    {},
                    {{"swdevinfo", "serialno", serial}, {"swdevinfo", "mac", mac}},
                    {"uninstall com.android.settings"}};
        case 1:
            return {{{"mmcblk0p4", 0, mac}, {"mmcblk0p4", 256, serial}}, {}, {}, {}};
        case 2:
        case 9:
            return {{}, unifykeys, {}, {}};
        case 3:
        case 8:
            return {{{"mmcblk0p14", 8, kTagged}}, {}, {}, {}};
        case 4:
            return {{{"mmcblk0p4", 36, "\x45\x67\x89\xAB\xCD\xEF"}, {"mmcblk0p4", 84, serial}},
                    {},
                    {},
                    {}};
        case 5:
            return {
                {}, {}, {{"writedeviceinfo", "sn", serial}, {"writedeviceinfo", "mac", mac}}, {}};
        case 6:
            return {{}, {}, {{"skset", "sn", serial}, {"skset", "mac", mac}}, {}};
        case 7:
            return {{{"mmcblk0p4", 0, mac},
                     {"mmcblk0p11", 408, serial},
                     {"mmcblk0p11", 584, serial},
                     {"mmcblk0p11", 1112, mac}},
                    {},
                    {},
                    {}};
        case 10:
            return {{},
                    {{"aml_keys", "mac", "34353A36373A38393A61623A63643A6566"},
                     {"aml_keys", "usid", "3031323334353637383941424344454630313233"}},
                    {},
                    {}};
        default:
            return {};
    }
}

std::vector<std::string> ShellCommandsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> commands;
    for (const std::string& line : lines) {
        commands.push_back(AdbShellCommand(line));
    }
    return commands;
}

std::vector<std::string> RecipeCommands(int recipeId, const std::string& address,
                                        const std::string& serial = kSerial) {
    return ShellCommandsOf(PlanRecipe(recipeId, address, serial)->Lines);
}

// What a healthy box is sent after the recipe: its read-back.
std::vector<std::string> ReadBackCommands(int recipeId, const std::string& serial = kSerial) {
    std::vector<std::string> commands;
    for (const auto& [line, answer] : HealthyReadBack(PlanReadBack(recipeId, serial))) {
        commands.push_back(AdbShellCommand(line));
    }
    return commands;
}

std::vector<std::string> Joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// What a box is sent before the recipe: its model's properties (when the burn was given its
// model), its box id, and a read of what it holds, with the read-back's own lines.
std::vector<std::string> BeforeCommands(int recipeId, bool modelChecked = true) {
    std::vector<std::string> commands;
    if (modelChecked) {
        commands = {"getprop ro.build.equipment", "getprop ro.build.id",
                    "getprop ro.product.model"};
    }
    commands.push_back(kBoxIdShellCommand);
    return Joined(commands, ReadBackCommands(recipeId));
}

// The read-back's line on a box that keeps what it is sent.
std::string HealthyDetail(int recipeId) {
    if (recipeId == 0 || recipeId == 5 || recipeId == 6) {
        return "未校验: 此型号无法读回";
    }
    return kMsgVerified;
}

using Images = std::vector<std::pair<std::string, std::string>>;

Images ReadPartitions(const SimulatedBoxes& boxes) {
    Images images;
    for (const char* partition : boxsim::kPartitions) {
        images.emplace_back(partition,
                            boxes.PartitionBytes(0, partition, 0, boxsim::kPartitionSize));
    }
    return images;
}

// The partitions equal what they held before with exactly the recipe's writes laid over
// them; the keys and tool values are the recipe's.
void ExpectBoxHolds(const SimulatedBoxes& boxes, const Images& before, int recipeId) {
    const RecipeEffect effect = EffectOf(recipeId);
    Images expected = before;
    for (const PartitionWrite& write : effect.Partitions) {
        for (auto& [name, image] : expected) {
            if (name == write.Partition) {
                image.replace(write.Offset, write.Bytes.size(), write.Bytes);
            }
        }
    }
    const Images after = ReadPartitions(boxes);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(after[i].second == expected[i].second) << "partition " << after[i].first;
    }
    for (const StoredValue& key : effect.Keys) {
        EXPECT_EQ(boxes.StoredKey(0, key.Store, key.Name), key.Value)
            << key.Store << " " << key.Name;
    }
    for (const StoredValue& tool : effect.Tools) {
        EXPECT_EQ(boxes.ToolValue(0, tool.Store, tool.Name), tool.Value) << tool.Store;
    }
    EXPECT_EQ(boxes.ToolCalls(0, "pm"), effect.PmCalls);
}

// ctest may run the cases of this executable side by side, so every case gets addresses of
// its own: 127.0.60.10 + model index for the models, fixed ones for the other cases.
std::string ModelAddress(int modelIndex) {
    return "127.0.60." + std::to_string(10 + modelIndex);
}

class BurnEveryModel : public ::testing::TestWithParam<int> {};

TEST_P(BurnEveryModel, LandsExactlyWhatTheRecipeWrites) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const int modelIndex = GetParam();
    const int recipe = RecipeForModel(modelIndex);
    const std::string address = ModelAddress(modelIndex);
    SimulatedBoxes boxes({Box(address, {RecipePort(recipe)})});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const Images before = ReadPartitions(boxes);

    RecordingRunner runner;
    std::vector<std::pair<std::string, std::string>> settings;
    const WriteDependencies deps{runner, SystemProbes(),
                                 [&](const std::string& key, const std::string& value) {
                                     settings.emplace_back(key, value);
                                 },
                                 [] { FAIL() << "no restart was asked for"; }};
    const WriteResult result = RunWriteCommand({kSerial, address, modelIndex, false}, deps);

    EXPECT_EQ(result.Message, "烧写成功!");
    EXPECT_EQ(result.Detail, HealthyDetail(recipe));
    ExpectBoxHolds(boxes, before, recipe);
    EXPECT_EQ(boxes.CommandLog(0),
              Joined(BeforeCommands(recipe),
                     Joined(RecipeCommands(recipe, address), ReadBackCommands(recipe))));
    EXPECT_EQ(runner.Lines().at(0),
              "adb disconnect " + address + ":" + std::to_string(RecipePort(recipe)));
    EXPECT_EQ(runner.Lines().at(1),
              "adb connect " + address + ":" + std::to_string(RecipePort(recipe)));
}

INSTANTIATE_TEST_SUITE_P(Models, BurnEveryModel, ::testing::Range(0, kModelCount),
                         [](const ::testing::TestParamInfo<int>& test) {
                             std::string name = std::to_string(test.param) + "_";
                             for (char c : ModelTable[static_cast<std::size_t>(test.param)].Name) {
                                 name += (c == '-') ? '_' : c;
                             }
                             return name;
                         });

// No model leads to recipe 1, so it is reached only by calling the burn directly.
TEST(BurnRecipeOne, DirectCallWritesMacAndSerialIntoP4) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const std::string address = "127.0.60.40";
    SimulatedBoxes boxes({Box(address, {5555})});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const Images before = ReadPartitions(boxes);
    RecordingRunner runner;
    const BurnResult result = BurnSerial(1, address, kSerial, runner, SystemProbes());
    EXPECT_EQ(result.Outcome, BurnOutcome::Burned);
    EXPECT_EQ(result.Check, Verification::Verified);
    ExpectBoxHolds(boxes, before, 1);
    EXPECT_EQ(boxes.CommandLog(0), Joined(BeforeCommands(1, false),
                                          Joined(RecipeCommands(1, address), ReadBackCommands(1))));
}

struct Scenario {
    const char* Name;
    const char* Address;
    std::vector<int> BoxPorts;
    bool DenyDataLocal;
    std::string Serial;
    int ModelIndex;
    bool Reboot;
    const char* Message;
    enum class Sent { Nothing, OnlyDisconnect, PlainDisconnect, Recipe } Reaches;
    bool Restarted;
};

const std::vector<Scenario> kScenarios = {
    {"Recipe9RightsRefused",
     "127.0.60.50",
     {5555},
     true,
     kSerial,
     14,
     true,
     "烧写失败!",
     Scenario::Sent::Recipe,
     false},
    {"Recipe9RightsGranted",
     "127.0.60.51",
     {5555},
     false,
     kSerial,
     14,
     false,
     "烧写成功!",
     Scenario::Sent::Recipe,
     false},
    {"BoxNotAnsweringOnItsPort",
     "127.0.60.52",
     {5888},
     false,
     kSerial,
     0,
     true,
     "烧写失败!",
     Scenario::Sent::OnlyDisconnect,
     false},
    {"NoModelSelected",
     "127.0.60.53",
     {5555},
     false,
     kSerial,
     -1,
     true,
     "烧写失败!",
     Scenario::Sent::PlainDisconnect,
     false},
    {"InvalidSerial",
     "127.0.60.54",
     {5555},
     false,
     "0123456789ABCDEF0123456789abcdeG",
     10,
     true,
     "串号不合法",
     Scenario::Sent::Nothing,
     false},
    {"RestartOn",
     "127.0.60.55",
     {5555},
     false,
     kSerial,
     10,
     true,
     "烧写成功!",
     Scenario::Sent::Recipe,
     true},
    {"RestartOff",
     "127.0.60.56",
     {5555},
     false,
     kSerial,
     10,
     false,
     "烧写成功!",
     Scenario::Sent::Recipe,
     false},
};

class WriteScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(WriteScenario, SendsAndShowsWhatItShould) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const Scenario& s = GetParam();
    BoxSpec spec = Box(s.Address, s.BoxPorts);
    spec.DenyDataLocal = s.DenyDataLocal;
    SimulatedBoxes boxes({spec});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    RecordingRunner runner;
    std::vector<std::pair<std::string, std::string>> settings;
    std::thread restart;
    const WriteDependencies deps{
        runner, SystemProbes(),
        [&](const std::string& key, const std::string& value) {
            settings.emplace_back(key, value);
        },
        [&] {
            restart = std::thread([&] {
                RestartBox(runner, BurnEndpoint({s.Serial, s.Address, s.ModelIndex, s.Reboot}));
            });
        }};
    const WriteResult result = RunWriteCommand({s.Serial, s.Address, s.ModelIndex, s.Reboot}, deps);
    if (restart.joinable()) {
        restart.join();
    }

    EXPECT_EQ(result.Message, s.Message);
    EXPECT_EQ(settings,
              (std::vector<std::pair<std::string, std::string>>{
                  {"CurrentIP", s.Address}, {"CurrentModel", std::to_string(s.ModelIndex)}}));
    const int recipe = RecipeForModel(s.ModelIndex);
    std::vector<std::string> commands;
    switch (s.Reaches) {
        case Scenario::Sent::Nothing:
            EXPECT_EQ(runner.Lines(), std::vector<std::string>{});
            break;
        case Scenario::Sent::OnlyDisconnect:
            EXPECT_EQ(runner.Lines(),
                      std::vector<std::string>{std::string("adb disconnect ") + s.Address + ":" +
                                               std::to_string(RecipePort(recipe))});
            break;
        case Scenario::Sent::PlainDisconnect:  // no recipe: no port to name
            EXPECT_EQ(runner.Lines(), std::vector<std::string>{"adb disconnect"});
            break;
        case Scenario::Sent::Recipe:
            commands = Joined(BeforeCommands(recipe), RecipeCommands(recipe, s.Address));
            if (result.Outcome == WriteOutcome::Succeeded) {
                commands = Joined(commands, ReadBackCommands(recipe));
            }
            break;
    }
    if (s.Restarted) {
        commands.push_back(kRestartLogout);
        commands.push_back(kRestartKeys);
        EXPECT_EQ(
            boxes.ToolCalls(0, "am"),
            std::vector<std::string>{"start -n com.huawei.stb.tm/.ui.activity.LogoutActivity"});
        EXPECT_EQ(boxes.ToolCalls(0, "input"),
                  (std::vector<std::string>{"keyevent 19", "keyevent 23", "keyevent 23"}));
    } else {
        EXPECT_EQ(boxes.ToolCalls(0, "am"), std::vector<std::string>{});
        EXPECT_EQ(boxes.ToolCalls(0, "input"), std::vector<std::string>{});
    }
    EXPECT_EQ(boxes.CommandLog(0), commands);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& test) {
                             return std::string(test.param.Name);
                         });

// Boxes that keep nothing, or cannot show what they keep, for every recipe family.
struct ReadBackCase {
    const char* Name;
    const char* Address;
    int ModelIndex;
    bool LoseWrites;
    bool NoHexDump;
    const char* RemoveReadFile;  // a box without this read path; nullptr: it has it
    bool Verify;
    WriteOutcome Outcome;
    std::string DetailStart;
    bool RecipeSent = true;  // false: the read before the first write already failed
};

const std::vector<ReadBackCase> kReadBackCases = {
    {"PartitionsKeptNothing", "127.0.61.10", 12, true, false, nullptr, true, WriteOutcome::Failed,
     R"(校验失败: mac (/dev/block/mmcblk0p4 @ 0x24) 应为 "45:67:89:AB:CD:EF", 读回 "00:00:00:00:00:00")"},
    {"TaggedSerialKeptNothing", "127.0.61.11", 5, true, false, nullptr, true, WriteOutcome::Failed,
     R"(校验失败: serial (/dev/block/mmcblk0p14 @ 0x8) 应为 "0123456789ABCDEF0123456789abcdef", 读回 "")"},
    {"PartitionsWithoutHexDumpTool", "127.0.61.12", 13, false, true, nullptr, true,
     WriteOutcome::Succeeded, "未校验: 盒子上没有十六进制转储工具 (od, hexdump, busybox hexdump)"},
    {"UnifykeysKeptNothing", "127.0.61.13", 11, true, false, nullptr, true, WriteOutcome::Failed,
     R"(校验失败: usid (unifykeys) 应为 "0123456789ABCDEF0123456789abcdef", 读回 "")"},
    {"UnifykeysWithoutReadFile", "127.0.61.14", 14, false, false, "sys/class/unifykeys/read", true,
     WriteOutcome::Succeeded, "未校验: 机顶盒没有读取路径"},
    {"AmlKeysKeptNothing", "127.0.61.15", 17, true, false, nullptr, true, WriteOutcome::Failed,
     R"(校验失败: mac (aml_keys) 应为 "45:67:89:AB:CD:EF", 读回 "")"},
    {"AmlKeysWithoutReadFile", "127.0.61.16", 17, false, false,
     "sys/class/aml_keys/aml_keys/key_read", true, WriteOutcome::Succeeded,
     "未校验: 机顶盒没有读取路径"},
    {"FirmwareToolKeptNothingCannotBeTold", "127.0.61.17", 3, true, false, nullptr, true,
     WriteOutcome::Succeeded, "未校验: 此型号无法读回"},
    {"TurnedOffOnABoxThatKeptNothing", "127.0.61.18", 11, true, false, nullptr, false,
     WriteOutcome::Succeeded, ""},
};

class ReadBackOnBoxes : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBackOnBoxes, FindsWhatTheBoxKept) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const ReadBackCase& c = GetParam();
    const int recipe = RecipeForModel(c.ModelIndex);
    BoxSpec spec = Box(c.Address, {RecipePort(recipe)});
    spec.LoseWrites = c.LoseWrites;
    spec.NoHexDump = c.NoHexDump;
    SimulatedBoxes boxes({spec});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    if (c.RemoveReadFile != nullptr) {
        ASSERT_TRUE(std::filesystem::remove(boxes.Folder(0) / c.RemoveReadFile));
    }

    RecordingRunner runner;
    const WriteDependencies deps{runner, SystemProbes(), nullptr, nullptr};
    const WriteResult result =
        RunWriteCommand({kSerial, c.Address, c.ModelIndex, false, c.Verify}, deps);

    EXPECT_EQ(result.Outcome, c.Outcome);
    EXPECT_EQ(result.Message, c.Outcome == WriteOutcome::Failed ? "烧写失败!" : "烧写成功!");
    EXPECT_EQ(result.Detail.rfind(c.DetailStart, 0), 0u) << result.Detail;
    EXPECT_EQ(result.Detail.empty(), c.DetailStart.empty());
    // After the model and the read of what the box holds, the recipe reached the box byte
    // for byte; only read lines came after it.
    const std::vector<std::string> log = boxes.CommandLog(0);
    const std::vector<std::string> recipeCommands = RecipeCommands(recipe, c.Address);
    const auto first =
        std::search(log.begin(), log.end(), recipeCommands.begin(), recipeCommands.end());
    EXPECT_EQ(first != log.end(), c.RecipeSent);
    if (!c.RecipeSent) {
        return;
    }
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
              (std::vector<std::string>{"getprop ro.build.equipment", "getprop ro.build.id",
                                        "getprop ro.product.model"}));
    if (!c.Verify) {
        EXPECT_TRUE(first + static_cast<long>(recipeCommands.size()) == log.end());
    }
    if (c.Outcome == WriteOutcome::Succeeded && !c.LoseWrites && !c.NoHexDump) {
        EXPECT_EQ(log,
                  Joined(BeforeCommands(recipe), Joined(recipeCommands, ReadBackCommands(recipe))));
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ReadBackOnBoxes, ::testing::ValuesIn(kReadBackCases),
                         [](const ::testing::TestParamInfo<ReadBackCase>& test) {
                             return std::string(test.param.Name);
                         });

// The raw MAC bytes hold line ends, which a terminal would turn into other bytes.
TEST(ReadBackOnBoxes, MacBytesWithLineEndsLandAndReadBackExactly) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const std::string address = "127.0.61.20";
    const std::string serial = "0123456789ABCDEF01230a0d0d0a0aff";
    SimulatedBoxes boxes({Box(address, {5555})});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    RecordingRunner runner;
    const BurnResult result = BurnSerial(4, address, serial, runner, SystemProbes());
    EXPECT_EQ(result.Check, Verification::Verified) << result.Detail;
    EXPECT_EQ(result.BoxId, boxes.CidOf(0));
    EXPECT_EQ(result.BoxId.size(), 32u);
    EXPECT_EQ(boxes.PartitionBytes(0, "mmcblk0p4", 36, 6), "\x0a\x0d\x0d\x0a\x0a\xff");
    EXPECT_EQ(boxes.CommandLog(0),
              Joined(BeforeCommands(4, false),
                     Joined(RecipeCommands(4, address, serial), ReadBackCommands(4, serial))));
}

}  // namespace
}  // namespace quenlor::test
