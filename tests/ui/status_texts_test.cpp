// The texts of the status bar and the serial field's counter, and what the serial field lets
// through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include "started_dialog.h"

#include "ui/box_reading.h"
#include "ui/serial_input.h"
#include "ui/status_texts.h"
#include "ui/target_line.h"

namespace quenlor::ui {
namespace {

using namespace std::chrono_literals;

// The short serial is its first and last four digits. The MAC is its last twelve in pairs:
// 456789ABCDEF gives 45:67:89:AB:CD:EF.
TEST(TargetLine, NamesAddressModelSerialAndMac) {
    const std::string serial = "0123456789ABCDEF0123456789ABCDEF";
    struct Case {
        int model;
        std::string serial;
        const char* line;
    };
    // Models -1 and 99 lie outside the list and both read as none chosen. A serial is ready only
    // with 32 characters that are all hex digits, so the cases ending in G or a blank show 32/32
    // and are still not ready, and no MAC is given.
    const Case cases[] = {
        {12, serial, "目标：127.0.0.101 · EC6108V9 · 串号 0123…CDEF → MAC 45:67:89:AB:CD:EF"},
        {-1, serial, "目标：127.0.0.101 · 未选型号 · 串号 0123…CDEF → MAC 45:67:89:AB:CD:EF"},
        {99, serial, "目标：127.0.0.101 · 未选型号 · 串号 0123…CDEF → MAC 45:67:89:AB:CD:EF"},
        {12, "", "目标：127.0.0.101 · EC6108V9 · 串号未就绪（0/32）"},
        {12, serial.substr(0, 31), "目标：127.0.0.101 · EC6108V9 · 串号未就绪（31/32）"},
        {12, serial + "0", "目标：127.0.0.101 · EC6108V9 · 串号未就绪（33/32）"},
        {12, serial.substr(0, 31) + "G", "目标：127.0.0.101 · EC6108V9 · 串号未就绪（32/32）"},
        {12, serial.substr(0, 31) + " ", "目标：127.0.0.101 · EC6108V9 · 串号未就绪（32/32）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(FormatTargetLine("127.0.0.101", c.model, c.serial), c.line);
    }
    EXPECT_EQ(FormatTargetLine("", 12, ""), "目标：未选机顶盒 · EC6108V9 · 串号未就绪（0/32）");
}

TEST(SerialInput, TypedHexOnlyPastedTrimmedFirst) {
    struct Case {
        const char* text;
        bool pasted;
        std::optional<std::string> accepted;
    };
    // Only pasted text is trimmed; a typed blank is refused. A paste with nothing left after
    // trimming gives no value at all, not an empty string.
    const Case cases[] = {
        {"a", false, "A"},
        {"9", false, "9"},
        {"g", false, std::nullopt},
        {" ", false, std::nullopt},
        {"", false, std::nullopt},
        {" 0123abcd\r\n", true, "0123ABCD"},
        {"\t0123\n", true, "0123"},
        {"01 23", true, std::nullopt},  // a blank inside is no serial's
        {"0123\n4567", true, std::nullopt},
        {"01-23", true, std::nullopt},
        {" \r\n", true, std::nullopt},
        {"０１", true, std::nullopt},  // full-width digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AcceptSerialInput(c.text, c.pasted), c.accepted);
    }
}

TEST(StatusTexts, ScanAndOutcome) {
    EXPECT_EQ(ScanProgressText(11, 16, "127.0.0.111"), "正在扫描 11/16 · 127.0.0.111");
    // Times are rounded to a tenth of a second: 1449 ms gives 1.4 and 1450 ms gives 1.5. Beyond a
    // minute they stay in seconds, so 61000 ms reads 61.0.
    EXPECT_EQ(ScanEndText(3, 1449ms, false), "找到 3 台，用时 1.4 秒");
    EXPECT_EQ(ScanEndText(0, 1450ms, true), "已停止 · 找到 0 台，用时 1.5 秒");
    EXPECT_EQ(ScanEndText(12, 61000ms, false), "找到 12 台，用时 61.0 秒");
    EXPECT_EQ(OutcomeText("09:05:01", "烧写成功!", ""), "09:05:01 烧写成功!");
    // The detail's lines are joined by the dot separator whether they end in \r\n or \n, and the
    // last line break adds no empty part.
    EXPECT_EQ(OutcomeText("09:05:01", "烧写失败!", "第 2 行: error: closed\r\n读回: 不符\n"),
              "09:05:01 烧写失败! · 第 2 行: error: closed · 读回: 不符");
    // The time itself changes from run to run, so only the shape is checked: eight characters with
    // colons at 2 and 5.
    const std::string clock = LocalClockText();
    ASSERT_EQ(clock.size(), 8u);
    EXPECT_EQ(clock[2], ':');
    EXPECT_EQ(clock[5], ':');
}

TEST(FormFeedback, CounterAndTargetFollowTheForm) {
    testing::StartedDialog s;
    EXPECT_EQ(s.view.Texts[kIdSerialCounter], "0/32");
    s.view.Addresses[kIdBoxAddress] = {127, 0, 0, 101};
    s.view.ComboSelection = 12;
    s.view.Texts[kIdSerialField] = "0123456789ABCDEF0123456789ABCDEF";
    // Setting the fake view's fields raises no event, so the dialog has to be told of the change
    // before the texts follow.
    s.dialog->OnFormChanged();
    EXPECT_EQ(s.view.Texts[kIdSerialCounter], "32/32");
    EXPECT_EQ(s.view.Texts[kIdStatusTarget],
              "目标：127.0.0.101 · EC6108V9 · 串号 0123…CDEF → MAC 45:67:89:AB:CD:EF");
    // The reset refreshes both texts itself, without another OnFormChanged. The address and the
    // model stay in the target line; only the serial is gone.
    s.dialog->OnReset();
    EXPECT_EQ(s.view.Texts[kIdSerialCounter], "0/32");
    EXPECT_EQ(s.view.Texts[kIdStatusTarget], "目标：127.0.0.101 · EC6108V9 · 串号未就绪（0/32）");
}

}  // namespace
}  // namespace quenlor::ui
