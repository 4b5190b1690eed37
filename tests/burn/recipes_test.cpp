#include "burn/recipes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "burn/serial_rules.h"
#include "link/command_line.h"
#include "sample_serials.h"

namespace quenlor {
namespace {

using test::kAddress;
using test::kSerial;

struct RecipeCase {
    int RecipeId;
    int Port;
    std::vector<std::string> Lines;
};

// The lines exactly as a box of each family has to receive them, for the serial and address
// above.
const std::vector<RecipeCase> kCases = {
    {0,
     5555,
     {
         R"(adb shell swdevinfo serialno 0123456789ABCDEF0123456789abcdef)",
         R"(adb shell swdevinfo mac 45:67:89:ab:cd:ef)",
         R"(adb shell pm uninstall com.android.settings)",
     }},
    {1,
     5555,
     {
         R"(adb shell " echo -ne "45:67:89:ab:cd:ef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x00)) conv=notrunc")",
         R"(adb shell " echo -ne "0123456789ABCDEF0123456789abcdef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x100)) conv=notrunc")",
     }},
    {2,
     5555,
     {
         R"(adb shell "echo 1 > /sys/class/unifykeys/attach")",
         R"(adb shell "echo usid > /sys/class/unifykeys/name")",
         R"(adb shell "echo 0123456789ABCDEF0123456789abcdef > /sys/class/unifykeys/write")",
         R"(adb shell "echo  mac > /sys/class/unifykeys/name")",
         R"(adb shell "echo 45:67:89:ab:cd:ef > /sys/class/unifykeys/write")",
     }},
    {3,
     5555,
     {
         R"(adb -s 192.168.1.101:5555 shell " echo -ne "01070422345010626789AB08032CDE12012F04042012303122456789abcdef" | dd of=/dev/block/mmcblk0p14 bs=1 seek=8")",
     }},
    {4,
     5555,
     {
         R"(adb shell "echo -ne "\\x45\\x67\\x89\\xab\\xcd\\xef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x24)) conv=notrunc")",
         R"(adb shell "echo -ne "0123456789ABCDEF0123456789abcdef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x54)) conv=notrunc")",
     }},
    {5,
     5555,
     {
         R"(adb shell writedeviceinfo sn 0123456789ABCDEF0123456789abcdef)",
         R"(adb shell writedeviceinfo mac 45:67:89:ab:cd:ef)",
     }},
    {6,
     5555,
     {
         R"(adb shell skset sn 0123456789ABCDEF0123456789abcdef)",
         R"(adb shell skset mac 45:67:89:ab:cd:ef)",
     }},
    {7,
     5888,
     {
         R"(adb shell "echo -ne "45:67:89:ab:cd:ef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x0)) conv=notrunc")",
         R"(adb shell "echo -ne "0123456789ABCDEF0123456789abcdef" | dd of=/dev/block/mmcblk0p11 bs=1 seek=$((0x198)) conv=notrunc")",
         R"(adb shell "echo -ne "0123456789ABCDEF0123456789abcdef" | dd of=/dev/block/mmcblk0p11 bs=1 seek=$((0x248)) conv=notrunc")",
         R"(adb shell "echo -ne "45:67:89:ab:cd:ef" | dd of=/dev/block/mmcblk0p11 bs=1 seek=$((0x458)) conv=notrunc")",
     }},
    {8,
     30016,
     {
         R"(adb -s 192.168.1.101:30016 shell " echo -ne "01070422345010626789AB08032CDE12012F04042012303122456789abcdef" | dd of=/dev/block/mmcblk0p14 bs=1 seek=8")",
     }},
    {9,
     5555,
     {
         R"(adb shell "echo 1 > /sys/class/unifykeys/attach")",
         R"(adb shell "echo usid > /sys/class/unifykeys/name")",
         R"(adb shell "echo 0123456789ABCDEF0123456789abcdef > /sys/class/unifykeys/write")",
         R"(adb shell "echo  mac > /sys/class/unifykeys/name")",
         R"(adb shell "echo 45:67:89:ab:cd:ef > /sys/class/unifykeys/write")",
         R"(adb shell "ls /data/local")",
     }},
    {10,
     5555,
     {
         R"(adb shell "echo mac > /sys/class/aml_keys/aml_keys/key_name")",
         R"(adb shell "echo -n 45:67:89:ab:cd:ef | busybox hexdump -n 20 -v -e '/1 \"%02X\"' > /sys/class/aml_keys/aml_keys/key_write")",
         R"(adb shell "echo usid > /sys/class/aml_keys/aml_keys/key_name")",
         R"(adb shell "echo -n 0123456789ABCDEF0123456789abcdef | hexdump -n 20 -v -e '/1 \"%02X\"' > /sys/class/aml_keys/aml_keys/key_write")",
     }},
};

TEST(Recipes, EveryRecipeHasItsPortAndExactLines) {
    ASSERT_EQ(kCases.size(), static_cast<std::size_t>(kRecipeCount));
    for (const RecipeCase& c : kCases) {
        SCOPED_TRACE("recipe " + std::to_string(c.RecipeId));
        const auto plan = PlanRecipe(c.RecipeId, kAddress, kSerial);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->Port, c.Port);
        EXPECT_EQ(RecipePort(c.RecipeId), c.Port);
        EXPECT_EQ(plan->Lines, c.Lines);
        EXPECT_EQ(plan->RefusalMark, c.RecipeId == 9 ? "Permission" : "");
    }
}

TEST(Recipes, IdsOutsideZeroToTenNameNoRecipe) {
    for (int id : {99, 11, -1, -99, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(PlanRecipe(id, kAddress, kSerial).has_value());
        EXPECT_EQ(RecipePort(id), 0);
    }
}

// Values go in as they come: an address with a template-looking text stays literal, and the
// shell's own "%02X" and "$((" are never taken for fields.
TEST(Recipes, InsertedTextIsNeverFilledAgain) {
    const auto plan = PlanRecipe(3, "{serial}", kSerial);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->Lines.at(0).rfind(R"(adb -s {serial}:5555 shell " echo -ne "0107)", 0), 0u);
}

// What the box's echo -ne prints for one unquoted word: its shell makes "\\" one backslash,
// then echo reads "\xHH" as a byte.
std::string EchoNePrints(const std::string& word) {
    std::string arg;
    for (std::size_t i = 0; i < word.size(); ++i) {
        i += word.compare(i, 2, "\\\\") == 0 ? 1 : 0;
        arg += word[i];
    }
    std::string out;
    for (std::size_t i = 0; i < arg.size(); ++i) {
        if (arg.compare(i, 2, "\\x") == 0 && i + 4 <= arg.size()) {
            out += static_cast<char>(std::stoi(arg.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += arg[i];
        }
    }
    return out;
}

std::string UpperHex(const std::string& text) {
    std::string out;
    for (const char c : text) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += pair;
    }
    return out;
}

// The data beside each line against the command the box runs for it, filled for serials whose
// MACs differ in case and bytes (line ends, bytes above ASCII): a line changed without its
// data, or data without its line, fails here.
TEST(Recipes, EachLinesDataAgreesWithTheFilledLine) {
    const std::regex dd(
        R"~(echo -ne (\S+) \| dd of=(\S+) bs=1 seek=(?:\$\(\((\w+)\)\)|(\d+))( |$))~");
    const std::regex key(R"~(^echo (\S+) > (\S+)$)~");
    const std::regex hexKey(
        R"~(^echo -n (\S+) \| (?:busybox )?hexdump -n (\d+) -v -e '/1 "%02X"' > (\S+)$)~");
    const std::regex naming(R"~(^echo +(\S+) > (\S+)$)~");
    const std::regex tool(R"~(^(swdevinfo|writedeviceinfo|skset) \w+ (\S+)$)~");
    for (const std::string serial : {kSerial, "0123456789ABCDEF01230A0D89ABCDEF"}) {
        for (int id = 0; id < kRecipeCount; ++id) {
            SCOPED_TRACE("recipe " + std::to_string(id) + ", serial " + serial);
            const auto plan = PlanRecipe(id, kAddress, serial);
            ASSERT_TRUE(plan.has_value());
            ASSERT_EQ(plan->Writes.size(), plan->Lines.size());
            std::string named;  // a key store's name file and the key last named in it
            std::optional<std::size_t> firstCarrying;
            for (std::size_t i = 0; i < plan->Lines.size(); ++i) {
                SCOPED_TRACE(plan->Lines[i]);
                const std::string command = AdbShellCommand(plan->Lines[i]);
                const LineWrite& write = plan->Writes[i];
                const std::string bytes = WrittenBytes(write, serial);
                const KeyStoreFiles* store = KeyStoreOf(write.Where);
                const std::string keyNamed =
                    store == nullptr ? ""
                                     : std::string(store->NameFile) + " " + std::string(write.Key);
                if (!firstCarrying && write.Where != Store::None) {
                    firstCarrying = i;
                }
                std::smatch m;
                switch (write.Where) {
                    case Store::None:
                        for (const std::string& trace :
                             {serial.substr(kSerialLength - 12), SerialToMac(serial),
                              SerialToMacEscapes(serial)}) {
                            EXPECT_EQ(command.find(trace), std::string::npos);
                        }
                        if (std::regex_search(command, m, naming)) {
                            named = m[2].str() + " " + m[1].str();
                        }
                        break;
                    case Store::Firmware:
                        ASSERT_TRUE(std::regex_search(command, m, tool));
                        EXPECT_EQ(m[2].str(), bytes);
                        break;
                    case Store::Partition:
                        ASSERT_TRUE(std::regex_search(command, m, dd));
                        EXPECT_EQ(EchoNePrints(m[1]), bytes);
                        EXPECT_EQ(m[2].str(), write.Partition);
                        EXPECT_EQ(std::stoull(m[3].matched ? m[3].str() : m[4].str(), nullptr, 0),
                                  write.Offset);
                        break;
                    case Store::Unifykeys:
                        ASSERT_TRUE(std::regex_search(command, m, key));
                        EXPECT_EQ(m[1].str(), bytes);
                        EXPECT_EQ(m[2].str(), store->WriteFile);
                        EXPECT_EQ(named, keyNamed);
                        break;
                    case Store::AmlKeys:
                        ASSERT_TRUE(std::regex_search(command, m, hexKey));
                        EXPECT_EQ(std::stoul(m[2]), write.HexDumped);
                        EXPECT_EQ(UpperHex(m[1].str().substr(0, write.HexDumped)), bytes);
                        EXPECT_EQ(m[3].str(), store->WriteFile);
                        EXPECT_EQ(named, keyNamed);
                        break;
                }
            }
            EXPECT_EQ(plan->FirstCarrying, firstCarrying.value_or(0));
        }
    }
}

}  // namespace
}  // namespace quenlor
