#include "burn/recipes.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "burn/recipe_ids.h"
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

// How a dd line spells its seek and whether it asks dd to keep the rest of the partition: each
// family has always been sent its own spelling, and a box must receive it byte for byte.
enum class DdSpelling {
    None,          // not a dd line: its text is whole
    Decimal,       // seek=8, nothing after
    Hex,           // seek=$((0x0)) conv=notrunc
    HexTwoDigits,  // seek=$((0x00)) conv=notrunc
};

// A dd line's text is only what comes before its echo (the adb call up to the shell's quote):
// the rest is formed from its data, so that the partition and offset a read-back looks at are
// the ones the box was sent.
struct RecipeLine {
    std::string_view Text;
    LineWrite Writes = {};
    DdSpelling Dd = DdSpelling::None;
};

struct RecipeTemplate {
    int Id;
    int Port;
    std::array<RecipeLine, kMaxLines> Lines;
    std::string_view RefusalMark = {};
};

constexpr LineWrite Tool(HeldValue value) {
    return {Store::Firmware, value, {}, 0, {}, 0};
}

constexpr RecipeLine Dd(std::string_view before, HeldValue value, std::string_view partition,
                        std::size_t offset, DdSpelling spelling) {
    return {before, {Store::Partition, value, partition, offset, {}, 0}, spelling};
}

constexpr LineWrite Key(Store store, std::string_view key, HeldValue value,
                        std::size_t hexDumped = 0) {
    return {store, value, {}, 0, key, hexDumped};
}

constexpr std::string_view kP4 = "/dev/block/mmcblk0p4";
constexpr std::string_view kP11 = "/dev/block/mmcblk0p11";
constexpr std::string_view kP14 = "/dev/block/mmcblk0p14";
constexpr HeldValue kSerialText = HeldValue::Serial;
constexpr HeldValue kTagged = HeldValue::TaggedSerial;
constexpr HeldValue kMacText = HeldValue::MacText;
constexpr HeldValue kMacBytes = HeldValue::MacBytes;

// clang-format off
constexpr std::array<RecipeTemplate, kRecipeCount> kRecipes{{
    {recipe::SwdevinfoThenRemoveSettings, 5555, {{
        {R"~(adb shell swdevinfo serialno {serial})~", Tool(kSerialText)},
        {R"~(adb shell swdevinfo mac {mac})~", Tool(kMacText)},
        {R"~(adb shell pm uninstall com.android.settings)~"},
    }}},
    {recipe::P4MacTextAndSerial, 5555, {{
        Dd(R"~(adb shell " )~", kMacText, kP4, 0x00, DdSpelling::HexTwoDigits),
        Dd(R"~(adb shell " )~", kSerialText, kP4, 0x100, DdSpelling::Hex),
    }}},
    {recipe::Unifykeys, 5555, {{
        {R"~(adb shell "echo 1 > /sys/class/unifykeys/attach")~"},
        {R"~(adb shell "echo usid > /sys/class/unifykeys/name")~"},
        {R"~(adb shell "echo {serial} > /sys/class/unifykeys/write")~",
         Key(Store::Unifykeys, "usid", kSerialText)},
        {R"~(adb shell "echo  mac > /sys/class/unifykeys/name")~"},
        {R"~(adb shell "echo {mac} > /sys/class/unifykeys/write")~",
         Key(Store::Unifykeys, "mac", kMacText)},
    }}},
    {recipe::TaggedSerialIntoP14, 5555, {{
        Dd(R"~(adb -s {address}:5555 shell " )~", kTagged, kP14, 8, DdSpelling::Decimal),
    }}},
    {recipe::P4MacBytesAndSerial, 5555, {{
        Dd(R"~(adb shell ")~", kMacBytes, kP4, 0x24, DdSpelling::Hex),
        Dd(R"~(adb shell ")~", kSerialText, kP4, 0x54, DdSpelling::Hex),
    }}},
    {recipe::WriteDeviceInfo, 5555, {{
        {R"~(adb shell writedeviceinfo sn {serial})~", Tool(kSerialText)},
        {R"~(adb shell writedeviceinfo mac {mac})~", Tool(kMacText)},
    }}},
    {recipe::Skset, 5555, {{
        {R"~(adb shell skset sn {serial})~", Tool(kSerialText)},
        {R"~(adb shell skset mac {mac})~", Tool(kMacText)},
    }}},
    {recipe::P4AndP11OnPort5888, 5888, {{
        Dd(R"~(adb shell ")~", kMacText, kP4, 0x0, DdSpelling::Hex),
        Dd(R"~(adb shell ")~", kSerialText, kP11, 0x198, DdSpelling::Hex),
        Dd(R"~(adb shell ")~", kSerialText, kP11, 0x248, DdSpelling::Hex),
        Dd(R"~(adb shell ")~", kMacText, kP11, 0x458, DdSpelling::Hex),
    }}},
    {recipe::TaggedSerialIntoP14OnPort30016, 30016, {{
        Dd(R"~(adb -s {address}:30016 shell " )~", kTagged, kP14, 8, DdSpelling::Decimal),
    }}},
    {recipe::UnifykeysWithRightsCheck, 5555, {{
        {R"~(adb shell "echo 1 > /sys/class/unifykeys/attach")~"},
        {R"~(adb shell "echo usid > /sys/class/unifykeys/name")~"},
        {R"~(adb shell "echo {serial} > /sys/class/unifykeys/write")~",
         Key(Store::Unifykeys, "usid", kSerialText)},
        {R"~(adb shell "echo  mac > /sys/class/unifykeys/name")~"},
        {R"~(adb shell "echo {mac} > /sys/class/unifykeys/write")~",
         Key(Store::Unifykeys, "mac", kMacText)},
        {R"~(adb shell "ls /data/local")~"},
    }}, "Permission"},
    {recipe::AmlKeysHex, 5555, {{
        {R"~(adb shell "echo mac > /sys/class/aml_keys/aml_keys/key_name")~"},
        {R"~(adb shell "echo -n {mac} | busybox hexdump -n 20 -v -e '/1 \"%02X\"' > /sys/class/aml_keys/aml_keys/key_write")~",
         Key(Store::AmlKeys, "mac", HeldValue::MacHex, 20)},
        {R"~(adb shell "echo usid > /sys/class/aml_keys/aml_keys/key_name")~"},
        {R"~(adb shell "echo -n {serial} | hexdump -n 20 -v -e '/1 \"%02X\"' > /sys/class/aml_keys/aml_keys/key_write")~",
         Key(Store::AmlKeys, "usid", HeldValue::SerialHex, 20)},
    }}},
}};
// clang-format on

// The field a dd line echoes: the text of what it writes, in the form it is written.
constexpr std::string_view FieldOf(HeldValue value) {
    switch (value) {
        case HeldValue::Serial:
            return "{serial}";
        case HeldValue::TaggedSerial:
            return "{tagged}";
        case HeldValue::MacText:
            return "{mac}";
        case HeldValue::MacBytes:
            return "{escapes}";
        case HeldValue::SerialHex:
        case HeldValue::MacHex:
        case HeldValue::Other:
            break;
    }
    return {};
}

// Each entry at its own number, and each line's data whole for its store: a slip here would
// read back the wrong place rather than fail to build.
constexpr bool TableHolds() {
    for (std::size_t i = 0; i < kRecipes.size(); ++i) {
        if (kRecipes[i].Id != static_cast<int>(i)) {
            return false;
        }
        for (const RecipeLine& line : kRecipes[i].Lines) {
            const LineWrite& w = line.Writes;
            const bool hex = w.Content == HeldValue::SerialHex || w.Content == HeldValue::MacHex;
            const bool key = w.Where == Store::Unifykeys || w.Where == Store::AmlKeys;
            if ((w.Where == Store::None) != (w.Content == HeldValue::Other) ||
                (w.Where == Store::Partition) == w.Partition.empty() || key == w.Key.empty() ||
                hex != (w.HexDumped > 0) || (hex && w.Where != Store::AmlKeys) ||
                (line.Text.empty() && w.Where != Store::None) ||
                (line.Dd != DdSpelling::None) != (w.Where == Store::Partition) ||
                (w.Where == Store::Partition && FieldOf(w.Content).empty())) {
                return false;
            }
        }
    }
    return true;
}
static_assert(TableHolds());

constexpr std::array<KeyStoreFiles, 2> kKeyStores{{
    {"unifykeys", "/sys/class/unifykeys/name", "/sys/class/unifykeys/write",
     "/sys/class/unifykeys/read"},
    {"aml_keys", "/sys/class/aml_keys/aml_keys/key_name", "/sys/class/aml_keys/aml_keys/key_write",
     "/sys/class/aml_keys/aml_keys/key_read"},
}};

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

// The line as a template for Fill: a dd line's echo and dd come from its data.
std::string TemplateOf(const RecipeLine& line) {
    std::string text(line.Text);
    if (line.Dd == DdSpelling::None) {
        return text;
    }
    const LineWrite& w = line.Writes;
    text += "echo -ne \"";
    text += FieldOf(w.Content);
    text += "\" | dd of=";
    text += w.Partition;
    text += " bs=1 seek=";
    if (line.Dd == DdSpelling::Decimal) {
        text += std::to_string(w.Offset);
    } else {
        char seek[32];
        std::snprintf(seek, sizeof seek, line.Dd == DdSpelling::Hex ? "$((0x%zx))" : "$((0x%02zx))",
                      w.Offset);
        text += seek;
        text += " conv=notrunc";
    }
    return text + '"';
}

std::string UpperHex(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += pair;
    }
    return out;
}

const RecipeTemplate* FindRecipe(int recipeId) {
    if (recipeId < 0 || recipeId >= kRecipeCount) {
        return nullptr;
    }
    return &kRecipes[static_cast<std::size_t>(recipeId)];
}

}  // namespace

const KeyStoreFiles* KeyStoreOf(Store store) {
    switch (store) {
        case Store::Unifykeys:
            return &kKeyStores[0];
        case Store::AmlKeys:
            return &kKeyStores[1];
        case Store::None:
        case Store::Firmware:
        case Store::Partition:
            break;
    }
    return nullptr;
}

std::string WrittenBytes(const LineWrite& write, std::string_view serial) {
    if (write.Where == Store::None) {
        return {};
    }
    switch (write.Content) {
        case HeldValue::Serial:
            return std::string(serial);
        case HeldValue::TaggedSerial:
            return SerialToTaggedString(serial);
        case HeldValue::MacText:
            return SerialToMac(serial);
        case HeldValue::MacBytes:
            return SerialToMacBytes(serial);
        case HeldValue::SerialHex:
            return UpperHex(serial.substr(0, write.HexDumped));
        case HeldValue::MacHex:
            return UpperHex(SerialToMac(serial).substr(0, write.HexDumped));
        case HeldValue::Other:
            break;
    }
    return {};
}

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
    for (const RecipeLine& line : recipe->Lines) {
        if (line.Text.empty()) {
            break;
        }
        if (!carrying && line.Writes.Where != Store::None) {
            carrying = true;
            plan.FirstCarrying = plan.Lines.size();
        }
        plan.Lines.push_back(Fill(TemplateOf(line), fields));
        plan.Writes.push_back(line.Writes);
    }
    return plan;
}

int RecipePort(int recipeId) {
    const RecipeTemplate* recipe = FindRecipe(recipeId);
    return recipe == nullptr ? 0 : recipe->Port;
}

}  // namespace quenlor
