// Boxes that refuse, lack a tool, keep nothing or changed model since the scan, burnt through
// the real adb client: none of them may end in "succeeded", and none may hold the serial.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "boxsim/box_layout.h"
#include "burn/burn_serial.h"
#include "burn/failure_words.h"
#include "burn/model_recognition.h"
#include "burn/model_table.h"
#include "discovery/device_probe.h"
#include "e2e_support.h"
#include "link/probes.h"
#include "sample_serials.h"
#include "simulated_boxes.h"

namespace quenlor::test {
namespace {

struct BoxFault {
    const char* Name;
    const char* Address;
    const char* Model;  // the model chosen at the scan
    void (*Apply)(BoxSpec&);
    BurnOutcome Outcome;
    std::string DetailStart;
    const char* Words;  // the operator's words for it (OperatorWords)
    bool SerialSent;
    // True when the box holds nothing of the serial afterwards.
    std::function<bool(const SimulatedBoxes&)> HoldsNothing;
};

bool PartitionBlank(const SimulatedBoxes& boxes, const char* partition) {
    return boxes.PartitionBytes(0, partition, 0, boxsim::kPartitionSize) ==
           std::string(boxsim::kPartitionSize, '\0');
}

const std::vector<BoxFault> kBoxFaults = {
    // dd's complaint goes to /dev/null with its counts: the read gives no bytes at all.
    {"ShellNotRootPartitions", "127.0.163.1", "EC6108V9",
     [](BoxSpec& s) {
         s.Equipment = "EC6108V9";
         s.NotRoot = true;
     },
     BurnOutcome::ReadFailed,
     "读取现有串号时: mac (/dev/block/mmcblk0p4 @ 0x24): 读不出 /dev/block/mmcblk0p4", "无写入权限",
     false, [](const SimulatedBoxes&) { return true; }},  // the shell could not have written
    {"ShellNotRootUnifykeys", "127.0.163.2", "MGV2000-U_HN",
     [](BoxSpec& s) {
         s.Equipment = "MGV2000-U_HN";
         s.NotRoot = true;
     },
     BurnOutcome::ReadFailed, "读取现有串号时: usid (unifykeys): ", "无写入权限", false,
     [](const SimulatedBoxes& b) { return !b.HasStoredKey(0, "unifykeys", "usid"); }},
    // Taken for a CM101s by the "86" rule; recipe 0's uninstall line is never reached.
    {"VendorToolMissing", "127.0.163.3", "CM101s",
     [](BoxSpec& s) {
         s.Equipment = "XY86Z";
         s.MissingTool = "swdevinfo";
     },
     BurnOutcome::BoxRefused, "第 1 行: E: sh: swdevinfo: inaccessible or not found",
     "机顶盒缺少写入所需的工具或分区", true,
     [](const SimulatedBoxes& b) {
         return b.ToolValue(0, "swdevinfo", "serialno").empty() && b.ToolCalls(0, "pm").empty();
     }},
    // The read before the write is the first command reading the partition, the read-back
    // the second; adb prints nothing for it and exits 0.
    {"OneFieldKeepsNothingAndDropsDuringTheReadBack", "127.0.163.4", "MG100-U_HN",
     [](BoxSpec& s) {
         s.Equipment = "MG100-U5_HN";
         s.LoseWrites = true;
         s.DropOn = "if=/dev/block/mmcblk0p14";
         s.DropAt = 2;
     },
     BurnOutcome::TransportFailed, "读回时 adb 出错: ", "机顶盒已断开", true,
     [](const SimulatedBoxes& b) { return PartitionBlank(b, "mmcblk0p14"); }},
    {"ModelChangedSinceTheScan", "127.0.163.5", "EC6108V9",
     [](BoxSpec& s) {
         s.Equipment = "EC6108V9";
         s.ChangeAfterRounds = 1;
         s.LaterEquipment = "MGV2000-U_HN";
     },
     BurnOutcome::ModelChanged,
     "所选型号 EC6108V9 与机顶盒报告的 MGV2000-U_HN 烧写方式不同，未写入", "型号与所选不符", false,
     [](const SimulatedBoxes& b) {
         return PartitionBlank(b, "mmcblk0p4") && !b.HasStoredKey(0, "unifykeys", "usid");
     }},
};

class BurnIntoRefusingBox : public ::testing::TestWithParam<BoxFault> {};

TEST_P(BurnIntoRefusingBox, FailsWithTheBoxsWordsAndKeepsNothing) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const BoxFault& fault = GetParam();
    const int model = FindModel(fault.Model);
    const int recipe = RecipeForModel(model);
    BoxSpec spec = Box(fault.Address, {kAdbPorts[0]});
    fault.Apply(spec);
    SimulatedBoxes boxes({spec});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    // The scan: the box is recognised as the model chosen.
    DeviceRecord scanned;
    scanned.Address = fault.Address;
    IdentifyBox(scanned, kAdbPorts[0], SystemRunner());
    ASSERT_EQ(RecognizeModel(scanned.Equipment, scanned.BuildId, scanned.Model), model);

    RecordingRunner runner;
    BurnOptions options;
    options.ExpectedModel = model;
    options.LineTimeLimitMs = 5000;
    const BurnResult result =
        BurnSerial(recipe, fault.Address, kSerial, runner, SystemProbes(), options);

    EXPECT_EQ(result.Outcome, fault.Outcome) << result.Detail;
    EXPECT_EQ(result.Detail.rfind(fault.DetailStart, 0), 0u) << result.Detail;
    EXPECT_EQ(OperatorWords(result.Failure), fault.Words) << result.Detail;
    EXPECT_EQ(result.SerialSent, fault.SerialSent);
    EXPECT_FALSE(result.NothingKept);  // none of them read every field and found it empty
    EXPECT_TRUE(fault.HoldsNothing(boxes));
}

INSTANTIATE_TEST_SUITE_P(Faults, BurnIntoRefusingBox, ::testing::ValuesIn(kBoxFaults),
                         [](const ::testing::TestParamInfo<BoxFault>& test) {
                             return std::string(test.param.Name);
                         });

// A healthy one-field box that keeps nothing is read in full: the serial may go back to the
// pool.
TEST(BurnIntoRefusingBox, BoxThatKeptNothingIsToldApart) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    BoxSpec spec = Box("127.0.163.10", {5555});
    spec.LoseWrites = true;
    SimulatedBoxes boxes({spec});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    RecordingRunner runner;
    const BurnResult result = BurnSerial(3, "127.0.163.10", kSerial, runner, SystemProbes());
    EXPECT_EQ(result.Outcome, BurnOutcome::Mismatch);
    EXPECT_TRUE(result.NothingKept);
    EXPECT_TRUE(result.SerialSent);
    EXPECT_EQ(result.PreviousSerial, "");
}

}  // namespace
}  // namespace quenlor::test
