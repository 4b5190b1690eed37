// The native window's message boxes: a short failure shows the warning icon and the whole
// title, which the system's box alone cut to "Quen…".
#include "gui_fixture.h"

#include <string>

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

}  // namespace
}  // namespace quenlor::wintest
