#include "burn/recipes.h"

#include <array>
#include <cstddef>
#include <utility>

#include "burn/serial_rules.h"

namespace quenlor {
namespace {

// Lines are templates: {serial}, {mac}, {tagged}, {escapes} and {address} are the only
// fields. Filling is one left-to-right pass, so inserted text is never read as a field and
// the shell's own "%02X" and "$((" stay untouched.
// Unused trailing lines stay empty. Recipes 2 and 9 share their first five lines on purpose
// (9 adds a rights test); "echo  mac" with two blanks is what those boxes have always been
// sent.
inline constexpr std::size_t kMaxLines = 6;
struct RecipeTemplate {
    int Port;
    std::array<std::string_view, kMaxLines> Lines;
    std::string_view RefusalMark = {};
};

// clang-format off
constexpr std::array<RecipeTemplate, kRecipeCount> kRecipes{{
    {5555, {  // 0 SwdevinfoThenRemoveSettings: swdevinfo
        R"~(adb shell swdevinfo serialno {serial})~",
        R"~(adb shell swdevinfo mac {mac})~",
        R"~(adb shell pm uninstall com.android.settings)~",
    }},
    {5555, {  // 1 P4MacTextAndSerial: dd into mmcblk0p4
        R"~(adb shell " echo -ne "{mac}" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x00)) conv=notrunc")~",
        R"~(adb shell " echo -ne "{serial}" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x100)) conv=notrunc")~",
    }},
    {5555, {  // 2 Unifykeys: unifykeys
        R"~(adb shell "echo 1 > /sys/class/unifykeys/attach")~",
        R"~(adb shell "echo usid > /sys/class/unifykeys/name")~",
        R"~(adb shell "echo {serial} > /sys/class/unifykeys/write")~",
        R"~(adb shell "echo  mac > /sys/class/unifykeys/name")~",
        R"~(adb shell "echo {mac} > /sys/class/unifykeys/write")~",
    }},
    {5555, {  // 3 TaggedSerialIntoP14: tagged serial into mmcblk0p14
        R"~(adb -s {address}:5555 shell " echo -ne "{tagged}" | dd of=/dev/block/mmcblk0p14 bs=1 seek=8")~",
    }},
    {5555, {  // 4 P4MacBytesAndSerial: raw MAC bytes and serial into mmcblk0p4
        R"~(adb shell "echo -ne "{escapes}" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x24)) conv=notrunc")~",
        R"~(adb shell "echo -ne "{serial}" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x54)) conv=notrunc")~",
    }},
    {5555, {  // 5 WriteDeviceInfo: writedeviceinfo
        R"~(adb shell writedeviceinfo sn {serial})~",
        R"~(adb shell writedeviceinfo mac {mac})~",
    }},
    {5555, {  // 6 Skset: skset
        R"~(adb shell skset sn {serial})~",
        R"~(adb shell skset mac {mac})~",
    }},
    {5888, {  // 7 P4AndP11OnPort5888: dd into mmcblk0p4 and mmcblk0p11
        R"~(adb shell "echo -ne "{mac}" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x0)) conv=notrunc")~",
        R"~(adb shell "echo -ne "{serial}" | dd of=/dev/block/mmcblk0p11 bs=1 seek=$((0x198)) conv=notrunc")~",
        R"~(adb shell "echo -ne "{serial}" | dd of=/dev/block/mmcblk0p11 bs=1 seek=$((0x248)) conv=notrunc")~",
        R"~(adb shell "echo -ne "{mac}" | dd of=/dev/block/mmcblk0p11 bs=1 seek=$((0x458)) conv=notrunc")~",
    }},
    {30016, {  // 8 TaggedSerialIntoP14OnPort30016: tagged serial into mmcblk0p14
        R"~(adb -s {address}:30016 shell " echo -ne "{tagged}" | dd of=/dev/block/mmcblk0p14 bs=1 seek=8")~",
    }},
    {5555, {  // 9 UnifykeysWithRightsCheck: unifykeys, then a test of the shell's rights
        R"~(adb shell "echo 1 > /sys/class/unifykeys/attach")~",
        R"~(adb shell "echo usid > /sys/class/unifykeys/name")~",
        R"~(adb shell "echo {serial} > /sys/class/unifykeys/write")~",
        R"~(adb shell "echo  mac > /sys/class/unifykeys/name")~",
        R"~(adb shell "echo {mac} > /sys/class/unifykeys/write")~",
        R"~(adb shell "ls /data/local")~",
    }, "Permission"},
    {5555, {  // 10 AmlKeysHex: aml_keys, values hex-dumped on the box
        R"~(adb shell "echo mac > /sys/class/aml_keys/aml_keys/key_name")~",
        R"~(adb shell "echo -n {mac} | busybox hexdump -n 20 -v -e '/1 \"%02X\"' > /sys/class/aml_keys/aml_keys/key_write")~",
        R"~(adb shell "echo usid > /sys/class/aml_keys/aml_keys/key_name")~",
        R"~(adb shell "echo -n {serial} | hexdump -n 20 -v -e '/1 \"%02X\"' > /sys/class/aml_keys/aml_keys/key_write")~",
    }},
}};
// clang-format on

struct Fields {
    std::string_view Address;
    std::string_view Serial;
    std::string Mac;
    std::string Tagged;
    std::string Escapes;
};

std::string Fill(std::string_view line, const Fields& fields) {
    const std::array<std::pair<std::string_view, std::string_view>, 5> names{{
        {"{serial}", fields.Serial},
        {"{mac}", fields.Mac},
        {"{tagged}", fields.Tagged},
        {"{escapes}", fields.Escapes},
        {"{address}", fields.Address},
    }};
    std::string out;
    std::size_t pos = 0;
    while (pos < line.size()) {
        bool filled = false;
        if (line[pos] == '{') {
            for (const auto& [name, value] : names) {
                if (line.substr(pos, name.size()) == name) {
                    out += value;
                    pos += name.size();
                    filled = true;
                    break;
                }
            }
        }
        if (!filled) {
            out += line[pos++];
        }
    }
    return out;
}

// Read off the template, not the filled line: a serial's text may appear anywhere by chance.
bool CarriesSerial(std::string_view line) {
    for (std::string_view field : {"{serial}", "{mac}", "{tagged}", "{escapes}"}) {
        if (line.find(field) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

const RecipeTemplate* FindRecipe(int recipeId) {
    if (recipeId < 0 || recipeId >= kRecipeCount) {
        return nullptr;
    }
    return &kRecipes[static_cast<std::size_t>(recipeId)];
}

}  // namespace

std::optional<RecipePlan> PlanRecipe(int recipeId, std::string_view address,
                                     std::string_view serial) {
    const RecipeTemplate* recipe = FindRecipe(recipeId);
    if (recipe == nullptr) {
        return std::nullopt;
    }
    const Fields fields{address, serial, SerialToMac(serial), SerialToTaggedString(serial),
                        SerialToMacEscapes(serial)};
    RecipePlan plan;
    plan.Port = recipe->Port;
    plan.RefusalMark = recipe->RefusalMark;
    bool carrying = false;
    for (std::string_view line : recipe->Lines) {
        if (line.empty()) {
            break;
        }
        if (!carrying && CarriesSerial(line)) {
            carrying = true;
            plan.FirstCarrying = plan.Lines.size();
        }
        plan.Lines.push_back(Fill(line, fields));
    }
    return plan;
}

int RecipePort(int recipeId) {
    const RecipeTemplate* recipe = FindRecipe(recipeId);
    return recipe == nullptr ? 0 : recipe->Port;
}

}  // namespace quenlor
