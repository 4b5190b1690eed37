#include "burn/recipes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenlor {
namespace {

constexpr const char* kSerial = "0123456789ABCDEF0123456789abcdef";
constexpr const char* kAddress = "192.168.1.101";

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

}  // namespace
}  // namespace quenlor
