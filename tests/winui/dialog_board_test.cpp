// The board's and the ledger page's windows of the native window over the journal beside
// config.ini: a single burn through the adb stand-in lands on its tile and in the ledger
// window's list; each window opens from the result list's menu and the system menu, once, and
// the controller keeps drawing into them while either is open and none after.
#include "gui_fixture.h"

#include <commctrl.h>

#include <string>

#include "../win/fake_adb_session.h"
#include "ui/quenlor_dlg.h"
#include "ui/win32/bench_windows.h"
#include "ui/win32/wide_text.h"

namespace quenlor::wintest {
namespace {

using ui::win32::QuenlorWindow;
using ui::win32::Utf8ToWide;
using ui::win32::WideToUtf8;

constexpr const char* kSerial = "0123456789ABCDEF0123456789ABCDEF";

class DialogBoardTest : public GuiFixture {
  protected:
    // kSerial into the box at 127.0.187.4 with the swdevinfo recipe, as Enter burns it.
    void BurnOnce() {
        FakeAdbSession adb;
        adb.When("connect 127.0.187.4:5555").Out("connected to 127.0.187.4:5555\r\n");
        adb.When("get-state").Out("device\r\n");
        Listeners listeners;
        listeners.Listen("127.0.187.4", 5555);
        Window().SetAddress(ui::kIdBoxAddress, {127, 0, 187, 4});
        SendMessageW(Ctl(ui::kIdModelCombo), CB_SETCURSEL, 0, 0);  // "CM101s"
        TypeChars(ui::kIdSerialField, Utf8ToWide(kSerial));
        PressEnter(ui::kIdSerialField);
        WaitFor([&] { return !Messages().empty(); }, 30000, "the write's outcome");
        ASSERT_EQ(Messages()[0].Text.rfind("烧写成功!", 0), 0u) << Messages()[0].Text;
    }
    ui::win32::BenchWindows& Bench() { return Window().Bench(); }
    std::string RecordCell(int row, int column) {
        wchar_t text[256] = {};
        ListView_GetItemText(Bench().Ledger().RecordList(), row, column, text, 256);
        return WideToUtf8(text);
    }
    std::string Texts(HWND window) { return WideToUtf8(ChildTexts(window)); }
};

TEST_F(DialogBoardTest, ABurnLandsOnItsTileAndInTheLedgerWindow) {
    BurnOnce();
    EXPECT_FALSE(Bench().Attached());

    Window().RunListCommand(ui::kIdResultList, QuenlorWindow::kMenuBoard);
    Pump(100);
    HWND board = Bench().Board().Handle();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(IsWindowVisible(board));
    EXPECT_EQ(GetWindow(board, GW_OWNER), Window().Window());
    ASSERT_EQ(Bench().Board().Tiles().size(), 1u);
    const ui::Tile& tile = Bench().Board().Tiles()[0];
    EXPECT_EQ(tile.Address, "127.0.187.4");
    EXPECT_EQ(tile.State, ui::TileState::Succeeded);
    EXPECT_EQ(tile.Serial, kSerial);
    EXPECT_NE(Texts(board).find("成功 1|失败 0|"), std::string::npos) << Texts(board);

    // A click on the tile is hit-tested to its box, whose detail shows below.
    const RECT box = Bench().Board().TileBox(0);
    const LPARAM centre = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    PostMessageW(Bench().Board().TilePanel(), WM_LBUTTONUP, 0, centre);
    Pump(100);
    EXPECT_NE(Texts(board).find(std::string("127.0.187.4  CM101s  成功\r\n串号: ") + kSerial),
              std::string::npos)
        << Texts(board);

    // The system menu has both windows; a second open brings the same window forward.
    wchar_t entry[32] = {};
    GetMenuStringW(GetSystemMenu(Window().Window(), FALSE), QuenlorWindow::kSysMenuLedger, entry,
                   32, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(entry), L"烧写记录");
    SendMessageW(Window().Window(), WM_SYSCOMMAND, QuenlorWindow::kSysMenuBoard, 0);
    EXPECT_EQ(Bench().Board().Handle(), board);

    SendMessageW(Window().Window(), WM_SYSCOMMAND, QuenlorWindow::kSysMenuLedger, 0);
    Pump(100);
    HWND ledger = Bench().Ledger().Handle();
    ASSERT_NE(ledger, nullptr);
    EXPECT_TRUE(IsWindowVisible(ledger));
    ASSERT_EQ(ListView_GetItemCount(Bench().Ledger().RecordList()), 1);
    EXPECT_EQ(RecordCell(0, 5), kSerial);
    EXPECT_EQ(RecordCell(0, 7), "成功");
    EXPECT_NE(Texts(ledger).find("共 1 条 · CM101s 1|"), std::string::npos) << Texts(ledger);

    // Enter in the search field filters through the controller.
    HWND search = FindWindowExW(ledger, nullptr, WC_EDITW, nullptr);
    ASSERT_NE(search, nullptr);
    SetWindowTextW(search, L"FFFF");
    SetFocus(search);
    PostMessageW(search, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(search, WM_KEYUP, VK_RETURN, 0xC0000001);
    Pump(100);
    EXPECT_EQ(ListView_GetItemCount(Bench().Ledger().RecordList()), 0);

    // The board closed, the ledger still draws; both closed, nothing does.
    SendMessageW(board, WM_CLOSE, 0, 0);
    EXPECT_EQ(Bench().Board().Handle(), nullptr);
    EXPECT_TRUE(Bench().Attached());
    SendMessageW(ledger, WM_CLOSE, 0, 0);
    EXPECT_FALSE(Bench().Attached());
    EXPECT_EQ(Messages().size(), 1u);

    // Left open, a window goes with the main one, which detaches it first.
    Window().RunListCommand(ui::kIdResultList, QuenlorWindow::kMenuBoard);
    board = Bench().Board().Handle();
    ASSERT_NE(board, nullptr);
    Reopen();
    EXPECT_FALSE(IsWindow(board));
}

}  // namespace
}  // namespace quenlor::wintest
