// The native window's size: it opens larger than its smallest size (template 102 with its
// status lines) with room for the lists' last columns, the lists take the room of a larger
// window, and maximise works.
#include "gui_fixture.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/quenlor_dlg.h"
#include "ui/win32/resource.h"

namespace quenlor::wintest {
namespace {

class DialogSizeTest : public GuiFixture {
  protected:
    RECT Placed(int id) { return PlacedWindow(Ctl(id)); }
    RECT PlacedWindow(HWND control) {
        RECT at{};
        GetWindowRect(control, &at);
        MapWindowPoints(nullptr, Window().Window(), reinterpret_cast<POINT*>(&at), 2);
        return at;
    }
    RECT Frame() {
        RECT frame{};
        GetWindowRect(Window().Window(), &frame);
        return frame;
    }
    RECT Client() {
        RECT client{};
        GetClientRect(Window().Window(), &client);
        return client;
    }
    HWND BottomStatusBar() {
        HWND lowest = nullptr;
        for (HWND child = GetWindow(Window().Window(), GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (std::wstring(name) == STATUSCLASSNAMEW &&
                (lowest == nullptr || PlacedWindow(child).top > PlacedWindow(lowest).top)) {
                lowest = child;
            }
        }
        return lowest;
    }
    void SizeTo(int width, int height) {
        SetWindowPos(Window().Window(), nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump(50);
    }
    // How far the columns reach past the list's visible width (negative: blank at the right).
    int ColumnsOverhang(int id) {
        HWND header = reinterpret_cast<HWND>(SendMessageW(Ctl(id), LVM_GETHEADER, 0, 0));
        const auto columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        int sum = 0;
        for (int c = 0; c < columns; ++c) {
            sum += static_cast<int>(SendMessageW(Ctl(id), LVM_GETCOLUMNWIDTH, c, 0));
        }
        RECT client{};
        GetClientRect(Ctl(id), &client);
        return sum - client.right;
    }
    static int Width(const RECT& r) { return r.right - r.left; }
    static int Height(const RECT& r) { return r.bottom - r.top; }
};

// Left, top, width, height.
std::vector<long> Box(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

TEST_F(DialogSizeTest, ItOpensLargerThanItsSmallestSizeWithTheStateColumnWhole) {
    const RECT opened = Frame();
    // The serial list as an import leaves it, its marks in the last column.
    Window().InsertRow(ui::kIdSerialList, 0, "1");
    Window().SetCellText(ui::kIdSerialList, 0, 1, "0123456789ABCDEF0123456789ABCDEF");
    Window().SetCellText(ui::kIdSerialList, 0, 2, "已烧写");
    Window().FitColumns(ui::kIdSerialList);
    const int mark = static_cast<int>(SendMessageW(Ctl(ui::kIdSerialList), LVM_GETSTRINGWIDTHW, 0,
                                                   reinterpret_cast<LPARAM>(L"已烧写")));
    EXPECT_LE(ColumnsOverhang(ui::kIdSerialList), 0);
    EXPECT_GE(SendMessageW(Ctl(ui::kIdSerialList), LVM_GETCOLUMNWIDTH, 2, 0), mark + 12);

    SizeTo(200, 150);
    EXPECT_LT(Width(Frame()), Width(opened));
    EXPECT_LT(Height(Frame()), Height(opened));
}

// The scan list's eight columns at the size the window opens with, after a scan of boxes with
// long texts and a batch's state: the last column's right edge within the list, no column
// narrower than its title.
TEST_F(DialogSizeTest, EveryColumnOfTheScanListIsInSightAtTheSizeItOpensWith) {
    ListRows({{"1", "127.0.0.171", "5555", "EC6108V9U_pub_jljdx", "QP1A.190711.020.EC6108V9U",
               "EC6108V9U_pub_jljdx", "0123456789abcdef"},
              {"2", "127.0.0.172", "5555", "HG680V", "20240101", "HG680V", ""}});
    Window().SetCellText(ui::kIdResultList, 0, 6, "已烧写 0123456789ABCDEF0123456789ABCDEF");
    Window().FitColumns(ui::kIdResultList);
    HWND list = Ctl(ui::kIdResultList);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const auto columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    ASSERT_EQ(columns, 8);
    RECT last{};
    last.top = columns - 1;
    last.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&last));
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_LE(last.right, client.right) << "the last column scrolls out sideways";
    EXPECT_LE(ColumnsOverhang(ui::kIdResultList), 0);
    for (int c = 0; c < columns; ++c) {
        wchar_t title[64] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = title;
        item.cchTextMax = 64;
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
        EXPECT_GE(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0),
                  SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(title)))
            << "column " << c << " is narrower than its title";
    }
}

TEST_F(DialogSizeTest, ALargerWindowGivesTheRoomToTheLists) {
    SizeTo(200, 150);  // from the smallest size
    HWND dialog = Window().Window();
    const auto style = GetWindowLongPtrW(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    const RECT frame = Frame();
    const RECT client = Client();
    const RECT results = Placed(ui::kIdResultList);
    const RECT serials = Placed(ui::kIdSerialList);
    const RECT scan = Placed(ui::kIdScanButton);
    const RECT write = Placed(ui::kIdWriteButton);
    const RECT path = Placed(ui::kIdImportPath);
    const RECT browse = Placed(IDC_IMPORT_BROWSE);
    const RECT status = PlacedWindow(BottomStatusBar());
    EXPECT_EQ(status.bottom, client.bottom);
    Window().InsertRow(ui::kIdResultList, 0, "1");
    Window().SetCellText(ui::kIdResultList, 0, 1, "127.0.0.171");
    Window().FitColumns(ui::kIdResultList);
    const int overhang = ColumnsOverhang(ui::kIdResultList);

    SizeTo(Width(frame) + 120, Height(frame) + 80);
    ASSERT_EQ(Width(Client()), Width(client) + 120);
    ASSERT_EQ(Height(Client()), Height(client) + 80);
    // The extra height is shared by the two lists; the lower group moves down by the first half.
    EXPECT_EQ(
        Box(Placed(ui::kIdResultList)),
        (std::vector<long>{results.left, results.top, Width(results) + 120, Height(results) + 40}));
    EXPECT_EQ(Box(Placed(ui::kIdSerialList)),
              (std::vector<long>{serials.left, serials.top + 40, Width(serials) + 120,
                                 Height(serials) + 40}));
    EXPECT_EQ(Box(Placed(ui::kIdScanButton)), Box(scan));
    EXPECT_EQ(Box(Placed(ui::kIdWriteButton)),
              (std::vector<long>{write.left, write.top + 40, Width(write), Height(write)}));
    EXPECT_EQ(Width(Placed(ui::kIdImportPath)), Width(path) + 120);
    EXPECT_EQ(Placed(IDC_IMPORT_BROWSE).right, browse.right + 120);
    const RECT statusNow = PlacedWindow(BottomStatusBar());
    EXPECT_EQ(statusNow.bottom, Client().bottom);
    EXPECT_EQ(Width(statusNow), Width(Client()));
    // Columns sized to their content still fill the list: the new room first takes up what
    // overhung (the box id's column scrolls at the smallest size), the last column the rest.
    EXPECT_EQ(ColumnsOverhang(ui::kIdResultList), std::max(0, overhang - 120));

    // Smaller than the template: held at the smallest size, everything back in its place.
    SizeTo(200, 150);
    EXPECT_EQ(Box(Frame()), Box(frame));
    EXPECT_EQ(Box(Placed(ui::kIdResultList)), Box(results));
    EXPECT_EQ(Box(Placed(ui::kIdSerialList)), Box(serials));
    EXPECT_EQ(Box(Placed(ui::kIdWriteButton)), Box(write));
}

TEST_F(DialogSizeTest, MaximiseAndRestore) {
    HWND dialog = Window().Window();
    const RECT frame = Frame();
    const RECT results = Placed(ui::kIdResultList);
    ShowWindow(dialog, SW_MAXIMIZE);
    Pump(100);
    EXPECT_TRUE(IsZoomed(dialog));
    EXPECT_GT(Width(Placed(ui::kIdResultList)), Width(results));
    EXPECT_EQ(PlacedWindow(BottomStatusBar()).bottom, Client().bottom);
    ShowWindow(dialog, SW_RESTORE);
    Pump(100);
    EXPECT_EQ(Box(Frame()), Box(frame));
    EXPECT_EQ(Box(Placed(ui::kIdResultList)), Box(results));
}

}  // namespace
}  // namespace quenlor::wintest
