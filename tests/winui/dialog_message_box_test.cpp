// The native window's message boxes: a short failure shows the warning icon and the whole
// title, which the system's box alone cut to "Quen…"; a barcode scanner's burst into an open
// box is the serial field's, and its Return closes nothing.
#include "gui_fixture.h"

#include <chrono>
#include <string>
#include <thread>

#include "ui/dialog_view.h"

#include "ui/win32/message_box.h"

namespace quenlor::wintest {
namespace {

using DialogMessageBoxTest = GuiFixture;

TEST_F(DialogMessageBoxTest, AShortFailureShowsTheWarningIconAndTheWholeTitle) {
    Window().SetMessageHandler({});
    std::wstring caption;
    RECT client{};
    HICON icon = nullptr;
    bool inside = true;
    DialogCloser closer(Window().Title(), Window().Window(), [&](HWND box) {
        wchar_t text[256] = {};
        GetWindowTextW(box, text, 256);
        caption = text;
        GetClientRect(box, &client);
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            RECT at{};
            GetWindowRect(child, &at);
            MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&at), 2);
            inside = inside && at.left >= 0 && at.right <= client.right;
            if (const auto shown = SendMessageW(child, STM_GETICON, 0, 0); shown != 0) {
                icon = reinterpret_cast<HICON>(shown);
            }
        }
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Window().ShowMessage("烧写失败!", ui::MessageKind::Warning);
    ASSERT_TRUE(closer.Acted());
    EXPECT_EQ(caption, Window().Title());
    EXPECT_GE(client.right, ui::win32::CaptionTextWidth(Window().Title()));
    EXPECT_TRUE(inside);  // the text, icon and button moved with the wider box
    EXPECT_EQ(icon, LoadIconW(nullptr, IDI_WARNING));
}

// The label and its Return come as a scanner types them, into the focused button of the box
// (the success box, or the reuse question whose default is 否); the operator then reads the box
// and presses Return.
TEST_F(DialogMessageBoxTest, AScannersBurstIntoAnOpenBoxGoesToTheSerialFieldAndClosesNothing) {
    Window().SetMessageHandler({});
    const std::wstring label = L"2222222222222222AAAAAAAAAAAAAAAA";
    for (const bool question : {false, true}) {
        SCOPED_TRACE(question ? "the yes/no question" : "the success box");
        Window().SetText(ui::kIdSerialField, "0123456789ABCDEF0123456789ABCDEF");
        bool openAfterBurst = false;
        DialogCloser scanner(Window().Title(), Window().Window(), [&](HWND box) {
            GUITHREADINFO gui{};
            gui.cbSize = sizeof gui;
            GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui);
            HWND keys = gui.hwndFocus != nullptr ? gui.hwndFocus : box;
            const auto pressReturn = [keys] {
                PostMessageW(keys, WM_KEYDOWN, VK_RETURN, 1);
                PostMessageW(keys, WM_KEYUP, VK_RETURN, 0xC0000001);
            };
            for (const wchar_t c : label) {
                PostMessageW(keys, WM_CHAR, c, 1);
            }
            pressReturn();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            openAfterBurst = IsWindow(box) != FALSE && IsWindowVisible(box) != FALSE;
            pressReturn();
        });
        bool yes = false;
        if (question) {
            yes = Window().AskYesNo("该串号已烧写过, 是否仍要烧写?");
        } else {
            Window().ShowMessage("烧写成功!", ui::MessageKind::Info);
        }
        ASSERT_TRUE(scanner.Acted());
        EXPECT_TRUE(openAfterBurst) << "the scanner's Return closed the box";
        EXPECT_FALSE(yes);  // the operator's Return answered the default, 否
        EXPECT_EQ(TextOf(ui::kIdSerialField), label);
    }
}

}  // namespace
}  // namespace quenlor::wintest
