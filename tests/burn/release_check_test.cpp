// What a look at a held serial's box says of releasing it: refused while the box holds the
// serial or its MAC, the operator's word when the box could not be read.
#include <gtest/gtest.h>

#include "burn/release_check.h"

namespace quenlor {
namespace {

constexpr const char* kHeldSerial = "0123456789ABCDEF0123456789ABCDEF";

BoxIdentity Read(const char* serial, const char* mac) {
    BoxIdentity box;
    box.Readable = true;
    box.Serial = serial;
    box.Mac = mac;
    return box;
}

TEST(ReleaseCheck, RefusedWhileTheBoxHoldsTheSerialOrItsMac) {
    BoxIdentity unreachable;
    unreachable.Failure = "连接失败";
    unreachable.LinkFailed = true;
    const struct {
        const char* Name;
        BoxIdentity Box;
        bool Refused;
        const char* Text;
    } cases[] = {
        {"the serial", Read(kHeldSerial, "45:67:89:ab:cd:ef"), true,
         "机顶盒 127.0.0.9 上仍有串号 0123456789ABCDEF0123456789ABCDEF, 不能释放 (请作废, "
         "或先改写该机顶盒)"},
        {"in another case", Read("0123456789abcdef0123456789abcdef", ""), true, nullptr},
        {"aml_keys' first 20 characters", Read("0123456789ABCDEF0123", ""), true, nullptr},
        {"only its MAC", Read("", "45:67:89:AB:CD:EF"), true,
         "机顶盒 127.0.0.9 上仍有该串号的 MAC 45:67:89:AB:CD:EF, 不能释放 (请作废, "
         "或先改写该机顶盒)"},
        {"another serial", Read("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0", "ff:ff:ff:ff:ff:f0"), false,
         ""},
        {"nothing", Read("", ""), false, ""},
        {"not readable", BoxIdentity{}, false, "该型号无法读回, 未核对机顶盒 127.0.0.9"},
        {"not reached", unreachable, false, "未能核对机顶盒 127.0.0.9: 连接失败"},
    };
    for (const auto& c : cases) {
        const ReleaseCheck check = JudgeRelease(kHeldSerial, "127.0.0.9", c.Box);
        EXPECT_EQ(check.Refused, c.Refused) << c.Name;
        if (c.Text != nullptr) {
            EXPECT_EQ(check.Text, c.Text) << c.Name;
        }
    }
}

}  // namespace
}  // namespace quenlor
