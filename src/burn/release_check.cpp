#include "burn/release_check.h"

#include <cctype>

#include "burn/model_table.h"
#include "burn/recipes.h"
#include "burn/serial_rules.h"

namespace quenlor {
namespace {

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

ReleaseCheck JudgeRelease(const std::string& serial, const std::string& address,
                          const BoxIdentity& box) {
    ReleaseCheck check;
    if (!box.Failure.empty()) {
        check.Text = "未能核对机顶盒 " + address + ": " + box.Failure;
        return check;
    }
    if (!box.Readable) {
        check.Text = "该型号无法读回, 未核对机顶盒 " + address;
        return check;
    }
    const std::string held = Upper(serial);
    const std::string present = Upper(box.Serial);
    const bool holdsSerial = !present.empty() && held.compare(0, present.size(), present) == 0;
    const bool holdsMac = !box.Mac.empty() && Upper(box.Mac) == Upper(SerialToMac(serial));
    if (holdsSerial || holdsMac) {
        check.Refused = true;
        check.Text = "机顶盒 " + address + " 上仍有" +
                     (holdsSerial ? "串号 " + serial : "该串号的 MAC " + box.Mac) +
                     ", 不能释放 (请作废, 或先改写该机顶盒)";
    }
    return check;
}

ReleaseCheck CheckBoxBeforeRelease(const std::string& serial, const std::string& address,
                                   const std::string& modelName, CommandRunner& runner,
                                   Prober& prober) {
    const int model = FindModel(modelName);
    if (address.empty() || model < 0 || model >= kModelCount) {
        ReleaseCheck check;
        check.Text = "不知道该串号去了哪台机顶盒, 未核对";
        return check;
    }
    return JudgeRelease(serial, address,
                        ReadBoxIdentity(RecipeForModel(model), address, runner, prober));
}

}  // namespace quenlor
