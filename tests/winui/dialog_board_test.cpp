// The board's and the ledger page's windows of the native window over the journal beside
// config.ini: a single burn through the adb stand-in lands on its tile and in the ledger
// window's list; each window opens from the result list's menu and the system menu, once, and
// the controller keeps drawing into them while either is open and none after.
#include "gui_fixture.h"

#include <commctrl.h>

#include <string>
#include <vector>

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

    Window().RunListCommand(ui::kIdResultList, ui::kMenuBoard);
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
    EXPECT_NE(Texts(ledger).find("共 1 台（1 条记录） · CM101s 1 台|"), std::string::npos)
        << Texts(ledger);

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
    Window().RunListCommand(ui::kIdResultList, ui::kMenuBoard);
    board = Bench().Board().Handle();
    ASSERT_NE(board, nullptr);
    Reopen();
    EXPECT_FALSE(IsWindow(board));
}

// Painted by hand, so the colours are read back from the screen: each state's background (a
// swapped byte order shows here), the thick frame of an alarm, the pool's counter in red.
TEST_F(DialogBoardTest, EveryStateIsPaintedInItsColour) {
    Window().RunListCommand(ui::kIdResultList, ui::kMenuBoard);
    HWND board = Bench().Board().Handle();
    ASSERT_NE(board, nullptr);
    SetWindowPos(board, HWND_TOP, 0, 0, 1280, 1000, SWP_SHOWWINDOW);
    std::vector<ui::Tile> tiles;
    const ui::TileState states[] = {ui::TileState::Waiting,   ui::TileState::Burning,
                                    ui::TileState::Succeeded, ui::TileState::AlreadyBurnt,
                                    ui::TileState::Failed,    ui::TileState::Failed,
                                    ui::TileState::Skipped,   ui::TileState::Left};
    for (const ui::TileState state : states) {
        ui::Tile tile;
        tile.Address = "127.0.187." + std::to_string(tiles.size() + 10);
        tile.Model = "EC6108V9";
        tile.Serial = kSerial;
        tile.State = state;
        tile.Alarm = state == ui::TileState::Failed && tiles.size() == 4;
        tiles.push_back(tile);
    }
    Bench().ShowTiles(tiles);
    Bench().ShowCounters({12, 2, 7, true, 95});
    Bench().ShowStation(true, "工位模式：监视");
    UpdateWindow(board);
    Pump(200);

    HWND panel = Bench().Board().TilePanel();
    RECT client{};
    GetClientRect(panel, &client);
    HDC dc = GetDC(panel);
    const auto colour = [](std::uint32_t rgb) {
        return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    };
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const RECT box = Bench().Board().TileBox(static_cast<int>(i));
        ASSERT_LE(box.bottom, client.bottom) << "tile " << i << " out of sight";
        const ui::TileColours expected = ui::ColoursOf(tiles[i].State, tiles[i].Alarm);
        EXPECT_EQ(GetPixel(dc, box.right - 8, box.bottom - 8), colour(expected.Background)) << i;
        EXPECT_EQ(GetPixel(dc, box.left + 2, box.top + 2) == colour(expected.Background),
                  !tiles[i].Alarm)
            << i;
    }
    ReleaseDC(panel, dc);

    HWND left = FindWindowExW(board, nullptr, WC_STATICW, L"剩余串号 7");
    ASSERT_NE(left, nullptr) << Texts(board);
    const auto textColour = [&] {
        HDC memory = CreateCompatibleDC(nullptr);
        SendMessageW(board, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(memory),
                     reinterpret_cast<LPARAM>(left));
        const COLORREF text = GetTextColor(memory);
        DeleteDC(memory);
        return text;
    };
    EXPECT_EQ(textColour(), RGB(0xD3, 0x2F, 0x2F));
    Bench().ShowCounters({12, 2, 700, false, 95});
    EXPECT_NE(textColour(), RGB(0xD3, 0x2F, 0x2F));
    EXPECT_NE(Texts(board).find(std::string("每小时 95 台|") + ui::kStationOffCaption +
                                "|清除看板|工位模式：监视|"),
              std::string::npos)
        << Texts(board);
}

}  // namespace
}  // namespace quenlor::wintest
