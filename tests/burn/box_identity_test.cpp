// What a box holds, read with the read-back's own forms: every family, a blank box, and the
// reads that cannot tell.
#include "burn/box_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "burn/read_back.h"
#include "burn/recipes.h"

namespace quenlor {
namespace {

constexpr const char* kHeld = "FEDCBA9876543210FEDCBA9876543210";

// Answers each line in turn from a script (a line not scripted gets an empty answer) and
// records what was sent.
struct Script {
    Script() = default;
    explicit Script(std::vector<std::pair<std::string, std::string>> exchange)
        : Exchange(std::move(exchange)) {}

    std::vector<std::pair<std::string, std::string>> Exchange;
    std::vector<std::string> Sent;
    std::string FailLine;  // this line fails as adb does when the box is gone

    SendLine Send() {
        return [this](const std::string& line) {
            Sent.push_back(line);
            LineStep step;
            if (line == FailLine) {
                step.TransportFailure = "error: device offline";
                return step;
            }
            for (auto it = Exchange.begin(); it != Exchange.end(); ++it) {
                if (it->first == line) {
                    step.Output = it->second;
                    Exchange.erase(it);
                    break;
                }
            }
            return step;
        };
    }
};

std::vector<std::pair<std::string, std::string>> Holding(int recipeId, const char* serial,
                                                         bool blank = false) {
    return HealthyReadBack(PlanReadBack(recipeId, serial), blank);
}

TEST(ReadIdentity, EveryFamilyShowsWhatItsBoxHolds) {
    const struct {
        int Recipe;
        bool Readable;
        const char* Serial;
        const char* Mac;
        const char* Note;
    } cases[] = {
        {0, false, "", "", "该型号无读取方式"},
        {1, true, kHeld, "BA:98:76:54:32:10", ""},
        {2, true, kHeld, "BA:98:76:54:32:10", ""},
        {3, true, kHeld, "", "该型号不单独保存 MAC"},
        {4, true, kHeld, "BA:98:76:54:32:10", ""},
        {5, false, "", "", "该型号无读取方式"},
        {6, false, "", "", "该型号无读取方式"},
        {7, true, kHeld, "BA:98:76:54:32:10", ""},
        {8, true, kHeld, "", "该型号不单独保存 MAC"},
        {9, true, kHeld, "BA:98:76:54:32:10", ""},
        {10, true, "FEDCBA9876543210FEDC", "BA:98:76:54:32:10",
         "aml_keys 只保存串号的前 20 个字符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("recipe " + std::to_string(c.Recipe));
        Script box(Holding(c.Recipe, kHeld));
        const std::size_t lines = box.Exchange.size();
        const BoxIdentity identity = ReadIdentity(c.Recipe, box.Send());
        EXPECT_EQ(identity.Readable, c.Readable);
        EXPECT_EQ(identity.Serial, c.Serial);
        EXPECT_EQ(identity.Mac, c.Mac);
        EXPECT_EQ(identity.Note, c.Note);
        EXPECT_EQ(identity.Failure, "");
        EXPECT_EQ(box.Sent.size(), lines);  // the read-back's lines, nothing else

        Script blank(Holding(c.Recipe, kHeld, true));
        const BoxIdentity nothing = ReadIdentity(c.Recipe, blank.Send());
        EXPECT_EQ(nothing.Readable, c.Readable);
        EXPECT_EQ(nothing.Serial, "");
        EXPECT_EQ(nothing.Mac, "");
    }
}

// The read forms show raw bytes as they are, so a box holding something else says so.
TEST(ReadIdentity, OddContentsAndReadsThatCannotTell) {
    Script lowerCase(Holding(1, "0123456789abcdef0123456789abcdef"));
    const BoxIdentity lower = ReadIdentity(1, lowerCase.Send());
    EXPECT_EQ(lower.Serial, "0123456789abcdef0123456789abcdef");  // as the box keeps it
    EXPECT_EQ(lower.Mac, "45:67:89:AB:CD:EF");

    Script garbage(Holding(3, kHeld));
    garbage.Exchange[0].second = " 41 42 00 00\r\n";
    EXPECT_EQ(ReadIdentity(3, garbage.Send()).Serial, "AB");

    Script noTool;
    for (std::size_t tool = 0; tool < kHexDumpToolCount; ++tool) {
        const auto items = PlanReadBack(4, kHeld);
        noTool.Exchange.emplace_back(PartitionReadLine(items[0], tool),
                                     "/system/bin/sh: od: not found\r\n");
    }
    const BoxIdentity bare = ReadIdentity(4, noTool.Send());
    EXPECT_FALSE(bare.Readable);
    EXPECT_EQ(bare.Failure, "");
    EXPECT_EQ(bare.Note, "盒子上没有十六进制转储工具 (od, hexdump, busybox hexdump)");

    Script refusing(Holding(2, kHeld));
    refusing.Exchange[0].second =
        "sh: can't create /sys/class/unifykeys/name: Permission denied\r\n";
    const BoxIdentity refused = ReadIdentity(2, refusing.Send());
    EXPECT_FALSE(refused.Readable);
    EXPECT_FALSE(refused.LinkFailed);
    EXPECT_EQ(refused.Failure,
              "usid (unifykeys): sh: can't create /sys/class/unifykeys/name: Permission denied");
    EXPECT_EQ(refusing.Sent.size(), 1u);

    Script gone(Holding(7, kHeld));
    gone.FailLine = gone.Exchange[1].first;
    const BoxIdentity lost = ReadIdentity(7, gone.Send());
    EXPECT_FALSE(lost.Readable);
    EXPECT_TRUE(lost.LinkFailed);
    EXPECT_EQ(lost.Failure, "error: device offline");
}

}  // namespace
}  // namespace quenlor
