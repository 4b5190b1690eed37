#include "burn/read_back.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "burn/recipes.h"
#include "burn/serial_rules.h"
#include "sample_serials.h"

namespace quenlor {
namespace {

using test::kAddress;
using test::kSerial;

using Lines = std::vector<std::string>;

std::vector<ReadBackItem> PlanFor(int recipeId, const std::string& serial = kSerial) {
    return PlanReadBack(recipeId, serial);
}

// Answers each line as a healthy box does, in turn (a key's read line is sent once per key),
// unless an answer is overridden; records every line and fails those named as transport
// failures.
struct ScriptedBox {
    std::vector<std::pair<std::string, std::string>> Script;
    std::vector<bool> Used;
    std::map<std::string, std::string> Failures;
    Lines Sent;

    explicit ScriptedBox(int recipeId, const std::string& serial = kSerial)
        : Script(HealthyReadBack(PlanFor(recipeId, serial))), Used(Script.size(), false) {}

    // The first answer to this line (its first sending) becomes `answer`.
    void Override(const std::string& line, std::string answer) {
        for (auto& [scripted, output] : Script) {
            if (scripted == line) {
                output = std::move(answer);
                return;
            }
        }
        Script.emplace_back(line, std::move(answer));
        Used.push_back(false);
    }
    std::string AnswerTo(const std::string& line) const {
        for (const auto& [scripted, output] : Script) {
            if (scripted == line) {
                return output;
            }
        }
        return {};
    }
    SendLine Send() {
        return [this](const std::string& line) {
            Sent.push_back(line);
            LineStep step;
            if (Failures.count(line) != 0) {
                step.TransportFailure = Failures[line];
                return step;
            }
            for (std::size_t i = 0; i < Script.size(); ++i) {
                if (!Used[i] && Script[i].first == line) {
                    Used[i] = true;
                    step.Output = Script[i].second;
                    break;
                }
            }
            return step;
        };
    }
};

TEST(ReadBackPlan, EachRecipeFamilyReadsWhatItsLinesWrote) {
    struct Expect {
        std::string Field;
        std::string Bytes;
    };
    const std::map<int, std::vector<Expect>> expected = {
        {1,
         {{"mac (/dev/block/mmcblk0p4 @ 0x0)", "45:67:89:ab:cd:ef"},
          {"serial (/dev/block/mmcblk0p4 @ 0x100)", kSerial}}},
        {2, {{"usid (unifykeys)", kSerial}, {"mac (unifykeys)", "45:67:89:ab:cd:ef"}}},
        {3,
         {{"serial (/dev/block/mmcblk0p14 @ 0x8)",
           "01070422345010626789AB08032CDE12012F04042012303122456789abcdef"}}},
        {4,
         {{"mac (/dev/block/mmcblk0p4 @ 0x24)", "\x45\x67\x89\xab\xcd\xef"},
          {"serial (/dev/block/mmcblk0p4 @ 0x54)", kSerial}}},
        {7,
         {{"mac (/dev/block/mmcblk0p4 @ 0x0)", "45:67:89:ab:cd:ef"},
          {"serial (/dev/block/mmcblk0p11 @ 0x198)", kSerial},
          {"serial (/dev/block/mmcblk0p11 @ 0x248)", kSerial},
          {"mac (/dev/block/mmcblk0p11 @ 0x458)", "45:67:89:ab:cd:ef"}}},
        {9, {{"usid (unifykeys)", kSerial}, {"mac (unifykeys)", "45:67:89:ab:cd:ef"}}},
        {10,
         {{"mac (aml_keys)", "34353A36373A38393A61623A63643A6566"},
          {"usid (aml_keys)", "3031323334353637383941424344454630313233"}}},
    };
    for (int recipe = 0; recipe < kRecipeCount; ++recipe) {
        SCOPED_TRACE("recipe " + std::to_string(recipe));
        std::vector<Expect> want;
        if (recipe == 8) {
            want = expected.at(3);
        } else if (expected.count(recipe) != 0) {
            want = expected.at(recipe);
        }  // 0, 5 and 6 write through firmware tools: nothing to read
        const std::vector<ReadBackItem> items = PlanFor(recipe);
        ASSERT_EQ(items.size(), want.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].Field, want[i].Field);
            EXPECT_EQ(items[i].Expected, want[i].Bytes);
        }
    }
}

// A direct caller may pass any serial: planning never throws on one that is short or not hex.
TEST(ReadBackPlan, MalformedSerialsStillPlan) {
    for (const char* serial :
         {"", "0123", "0123456789ABCDEF0123456789abcdeG", "zzzzzzzzzzzzzzzzzzzzzz:"}) {
        SCOPED_TRACE(serial);
        for (int recipe : {1, 4, 7}) {
            const std::vector<ReadBackItem> items = PlanFor(recipe, serial);
            for (const ReadBackItem& item : items) {
                EXPECT_FALSE(item.Partition.empty());
            }
        }
    }
}

TEST(ReadBackPlan, LinesAsTheBoxIsSentThem) {
    const std::vector<ReadBackItem> partition = PlanFor(4);
    EXPECT_EQ(
        PartitionReadLine(partition[0], 0),
        R"(adb shell "dd if=/dev/block/mmcblk0p4 bs=1 skip=36 count=6 2>/dev/null | od -An -tx1 -v")");
    EXPECT_EQ(
        PartitionReadLine(partition[1], 2),
        R"(adb shell "dd if=/dev/block/mmcblk0p4 bs=1 skip=84 count=32 2>/dev/null | busybox hexdump -v -e '/1 \"%02x \"'")");
    const std::vector<ReadBackItem> keys = PlanFor(10);
    EXPECT_EQ(keys[0].SelectLine,
              R"(adb shell "echo mac > /sys/class/aml_keys/aml_keys/key_name")");
    EXPECT_EQ(keys[0].ReadLine, R"(adb shell "cat /sys/class/aml_keys/aml_keys/key_read")");
}

TEST(ReadBackPlan, HexDumpsOfEveryToolAndWhatIsNotOne) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {" 45 67 0a 0d\r\n ef\r\n", std::string("\x45\x67\n\r\xef")},  // od
        {"45 67 0a 0d ef ", std::string("\x45\x67\n\r\xef")},          // hexdump -e
        {"", std::string()},
        {"\r\n", std::string()},
        {"/system/bin/sh: od: not found\r\n", std::nullopt},
        {"4 5", std::nullopt},
        {"456", std::nullopt},
        {"45 zz", std::nullopt},
        {"0000000 45 67", std::nullopt},  // od with offsets
    };
    for (const auto& [output, bytes] : cases) {
        SCOPED_TRACE(output);
        EXPECT_EQ(ParseHexDump(output), bytes);
    }
}

TEST(VerifyRecipe, HealthyBoxVerifiesEveryFamilyWithItsOwnLinesOnly) {
    for (int recipe = 0; recipe < kRecipeCount; ++recipe) {
        SCOPED_TRACE("recipe " + std::to_string(recipe));
        ScriptedBox box(recipe);
        const ReadBackResult result = VerifyRecipe(recipe, kAddress, kSerial, box.Send());
        Lines healthy;
        for (const auto& [line, answer] : HealthyReadBack(PlanFor(recipe))) {
            healthy.push_back(line);
        }
        EXPECT_EQ(box.Sent, healthy);
        if (healthy.empty()) {
            EXPECT_EQ(result.Check, Verification::Unverifiable);
            EXPECT_EQ(result.Detail, "未校验: 此型号无法读回");
        } else {
            EXPECT_EQ(result.Check, Verification::Verified);
            EXPECT_EQ(result.Detail, "已校验: 串号与 MAC 已读回一致");
        }
        EXPECT_EQ(result.TransportFailure, "");
    }
}

// Every field is read, past a mismatch, so that a box keeping nothing shows; a read the box
// refuses or leaves empty is a failure, not a finding, and nothing is read after it.
TEST(VerifyRecipe, FindingsOfBoxesThatDoNotHoldOrCannotShowTheValues) {
    const std::string serialRead = R"(adb shell "cat /sys/class/unifykeys/read")";
    const std::string p4Od =
        R"(adb shell "dd if=/dev/block/mmcblk0p4 bs=1 skip=36 count=6 2>/dev/null | od -An -tx1 -v")";
    const std::string p4SerialOd =
        R"(adb shell "dd if=/dev/block/mmcblk0p4 bs=1 skip=84 count=32 2>/dev/null | od -An -tx1 -v")";
    struct Case {
        const char* Name;
        int Recipe;
        std::map<std::string, std::string> Answers;  // over the healthy ones
        Verification Check;
        std::string Detail;
        std::string ReadFailure;
        bool NothingKept;
        std::size_t LinesSent;
    };
    const std::string zeros32 = []() {
        std::string dump;
        for (int i = 0; i < 32; ++i) {
            dump += " 00";
        }
        return dump + "\r\n";
    }();
    const std::vector<Case> cases = {
        {"key kept nothing: the MAC's key is read all the same",
         2,
         {{serialRead, ""}},
         Verification::Mismatch,
         R"(校验失败: usid (unifykeys) 应为 "0123456789ABCDEF0123456789abcdef", 读回 "")",
         "",
         false,
         4},
        // Some unifykeys boxes write keys but have no read file: nothing to compare, as on a
        // box without a dump tool.
        {"key read path missing",
         9,
         {{serialRead, "cat: /sys/class/unifykeys/read: No such file or directory\r\n"}},
         Verification::Unverifiable,
         "未校验: 机顶盒没有读取路径",
         "",
         false,
         4},
        {"raw bytes read back as zeros, escaped",
         4,
         {{p4Od, " 00 00 00 00 0a 0d\r\n"}},
         Verification::Mismatch,
         R"(校验失败: mac (/dev/block/mmcblk0p4 @ 0x24) 应为 "45:67:89:AB:CD:EF", 读回 "00:00:00:00:0A:0D")",
         "",
         false,
         2},
        {"a short read differs",
         4,
         {{p4Od, " 45 67\r\n"}},
         Verification::Mismatch,
         R"(校验失败: mac (/dev/block/mmcblk0p4 @ 0x24) 应为 "45:67:89:AB:CD:EF", 读回 "Eg")",
         "",
         false,
         2},
        {"neither field kept",
         4,
         {{p4Od, " 00 00 00 00 00 00\r\n"}, {p4SerialOd, zeros32}},
         Verification::Mismatch,
         R"(校验失败: mac (/dev/block/mmcblk0p4 @ 0x24) 应为 "45:67:89:AB:CD:EF", 读回 "00:00:00:00:00:00")",
         "",
         true,
         2},
        {"partition gives nothing",
         4,
         {{p4Od, ""}},
         Verification::Off,
         "",
         "mac (/dev/block/mmcblk0p4 @ 0x24): 读不出 /dev/block/mmcblk0p4",
         false,
         1},
        {"shell refuses the read itself",
         4,
         {{p4Od, "/system/bin/sh: dd: Permission denied\r\n"}},
         Verification::Off,
         "",
         "mac (/dev/block/mmcblk0p4 @ 0x24): /system/bin/sh: dd: Permission denied",
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScriptedBox box(c.Recipe);
        for (const auto& [line, answer] : c.Answers) {
            box.Override(line, answer);
        }
        const ReadBackResult result = VerifyRecipe(c.Recipe, kAddress, kSerial, box.Send());
        EXPECT_EQ(result.Check, c.Check);
        EXPECT_EQ(result.Detail, c.Detail);
        EXPECT_EQ(result.ReadFailure, c.ReadFailure);
        EXPECT_EQ(result.NothingKept, c.NothingKept);
        EXPECT_EQ(box.Sent.size(), c.LinesSent);
    }
}

TEST(VerifyRecipe, MissingHexDumpToolsAreTriedInTurnAndTheWorkingOneKept) {
    ScriptedBox box(7);
    const std::vector<ReadBackItem> items = PlanFor(7);
    for (const ReadBackItem& item : items) {
        box.Override(PartitionReadLine(item, 0), "/system/bin/sh: od: not found\r\n");
        box.Override(PartitionReadLine(item, 1), "/system/bin/sh: hexdump: not found\r\n");
        // busybox's dump in hexdump's layout
        std::string dump;
        for (const char c : item.Expected) {
            char pair[4];
            std::snprintf(pair, sizeof pair, "%02x ", static_cast<unsigned char>(c));
            dump += pair;
        }
        box.Override(PartitionReadLine(item, 2), dump);
    }
    EXPECT_EQ(VerifyRecipe(7, kAddress, kSerial, box.Send()).Check, Verification::Verified);
    Lines expected{PartitionReadLine(items[0], 0), PartitionReadLine(items[0], 1)};
    for (const ReadBackItem& item : items) {
        expected.push_back(PartitionReadLine(item, 2));
    }
    EXPECT_EQ(box.Sent, expected);

    // No tool at all: tried once, then the other fields are not sent for.
    ScriptedBox bare(7);
    for (const ReadBackItem& item : items) {
        for (std::size_t tool = 0; tool < kHexDumpToolCount; ++tool) {
            bare.Override(PartitionReadLine(item, tool), "/system/bin/sh: x: not found\r\n");
        }
    }
    const ReadBackResult result = VerifyRecipe(7, kAddress, kSerial, bare.Send());
    EXPECT_EQ(result.Check, Verification::Unverifiable);
    EXPECT_EQ(result.Detail, "未校验: 盒子上没有十六进制转储工具 (od, hexdump, busybox hexdump)");
    EXPECT_EQ(bare.Sent.size(), kHexDumpToolCount);
}

TEST(VerifyRecipe, SerialWhoseMacBytesAreLineEndsReadsBackExactly) {
    // 0a and 0d in the MAC: the raw bytes a terminal would turn into other bytes.
    const std::string serial = "0123456789ABCDEF01230a0d0a0d0a0d";
    const std::vector<ReadBackItem> items = PlanFor(4, serial);
    ASSERT_EQ(items[0].Expected, "\n\r\n\r\n\r");
    ScriptedBox box(4, serial);
    EXPECT_EQ(VerifyRecipe(4, kAddress, serial, box.Send()).Check, Verification::Verified);
    EXPECT_EQ(box.AnswerTo(PartitionReadLine(items[0], 0)), " 0a 0d 0a 0d 0a 0d\r\n");
}

TEST(ReadBackBurn, TransportFailureFailsTheBurnAndMismatchFailsItWithTheField) {
    ScriptedBox lost(10);
    lost.Failures[R"(adb shell "cat /sys/class/aml_keys/aml_keys/key_read")"] = "error: closed";
    const BurnResult failed = ReadBackBurn(10, kAddress, kSerial, lost.Send());
    EXPECT_EQ(failed.Outcome, BurnOutcome::TransportFailed);
    EXPECT_EQ(failed.Detail, "读回时 adb 出错: error: closed");
    EXPECT_EQ(lost.Sent.size(), 2u);

    ScriptedBox wrong(10);
    wrong.Override(R"(adb shell "cat /sys/class/aml_keys/aml_keys/key_read")", "00\r\n");
    const BurnResult mismatch = ReadBackBurn(10, kAddress, kSerial, wrong.Send());
    EXPECT_EQ(mismatch.Outcome, BurnOutcome::Mismatch);
    EXPECT_EQ(mismatch.Check, Verification::Mismatch);
    EXPECT_EQ(mismatch.Detail, R"(校验失败: mac (aml_keys) 应为 "45:67:89:AB:CD:EF", 读回 "\x00")");

    ScriptedBox tools(5);
    const BurnResult unverifiable = ReadBackBurn(5, kAddress, kSerial, tools.Send());
    EXPECT_EQ(unverifiable.Outcome, BurnOutcome::Burned);
    EXPECT_EQ(unverifiable.Check, Verification::Unverifiable);
}

// Each field in the form its value is known by; bytes that are no such value stay escaped, so
// the operator sees garbage as garbage.
TEST(ReadBack, FieldTextShowsEachFieldInItsOwnForm) {
    using Holds = ReadBackItem::Holds;
    constexpr auto kPartition = ReadBackItem::Kind::Partition;
    constexpr auto kKey = ReadBackItem::Kind::Key;
    const std::string serial = kSerial;
    const struct {
        ReadBackItem::Kind Where;
        Holds Content;
        std::string Bytes;
        std::string Text;
    } cases[] = {
        {kPartition, Holds::MacBytes, "Eg\x89\xab\xcd\xef", "45:67:89:AB:CD:EF"},
        {kPartition, Holds::MacBytes, std::string(6, '\0'), "00:00:00:00:00:00"},
        {kPartition, Holds::MacBytes, "\xd1\x90", R"(\xd1\x90)"},
        {kPartition, Holds::MacText, "45:67:89:ab:cd:ef", "45:67:89:AB:CD:EF"},
        {kPartition, Holds::MacText, "45:67:89:ab:cd\x1b[2J", R"(45:67:89:ab:cd\x1b[2J)"},
        {kPartition, Holds::Serial, serial, serial},
        {kPartition, Holds::Serial, serial.substr(0, 20) + std::string(12, '\0'),
         serial.substr(0, 20)},
        {kPartition, Holds::Serial, std::string(32, '\xff'), ""},
        {kPartition, Holds::Serial, "0123\xd1\x90", R"(0123\xd1\x90)"},
        {kPartition, Holds::TaggedSerial, SerialToTaggedString(serial), serial},
        {kPartition, Holds::TaggedSerial, "0107\n", R"(0107\n)"},
        {kKey, Holds::Serial, serial, serial},
        {kKey, Holds::SerialHex, "3031323341", "0123A"},
        {kKey, Holds::SerialHex, "D190", R"(\xd1\x90)"},
        {kKey, Holds::SerialHex, "00", R"(\x00)"},  // a key has no padding to drop
        {kKey, Holds::SerialHex, "303", "303"},
        {kKey, Holds::SerialHex, "3G", "3G"},
        {kKey, Holds::MacHex, "34353A36373A38393A61623A63643A6566", "45:67:89:AB:CD:EF"},
        {kKey, Holds::MacHex, "", ""},
        {kKey, Holds::MacHex, "3435", "45"},
        {kKey, Holds::MacText, "45:67:89:AB:CD:EF", "45:67:89:AB:CD:EF"},
        {kKey, Holds::Other, "a\x01", R"(a\x01)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PrintableBytes(c.Bytes));
        ReadBackItem item;
        item.Where = c.Where;
        item.Content = c.Content;
        EXPECT_EQ(FieldText(item, c.Bytes), c.Text);
    }
}

TEST(ReadBack, PlainVerdictLines) {
    EXPECT_EQ(PlainVerdictLine(Verification::Verified, kMsgVerified, ""), "verified");
    EXPECT_EQ(PlainVerdictLine(Verification::Unverifiable, "未校验: no tool", "no tool"),
              "unverifiable: no tool");
    EXPECT_EQ(PlainVerdictLine(Verification::Mismatch, "校验失败: x", ""), "校验失败: x");
    EXPECT_EQ(PlainVerdictLine(Verification::Off, "", ""), "");
}

}  // namespace
}  // namespace quenlor
