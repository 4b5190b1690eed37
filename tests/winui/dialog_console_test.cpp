// The operator's aids around template 102 in the native window: the target line and serial
// counter, keys that pick a list row, the hex-only serial field, the lists' menu commands
// (the batch among them), failures with the warning icon, and Tab in the form's reading order.
#include "gui_fixture.h"

#include <commctrl.h>

#include <fstream>
#include <string>
#include <vector>

#include "../win/fake_adb_session.h"
#include "ledger/ledger_text.h"
#include "ui/quenlor_dlg.h"
#include "ui/win32/resource.h"
#include "ui/win32/wide_text.h"

namespace quenlor::wintest {
namespace {

using ui::win32::Utf8ToWide;

class DialogConsoleTest : public GuiFixture {
  protected:
    // The result list as a scan leaves it; the serial list as a list file of these serials
    // loads it (the controller keeps the rows it lists).
    void Rows(int listId, const std::vector<std::vector<std::string>>& rows) {
        if (listId == ui::kIdResultList) {
            ListRows(rows);
            return;
        }
        const auto list = folder_ / "serials.txt";
        std::ofstream file(list, std::ios::binary);
        for (const auto& cells : rows) {
            file << cells.at(1) << "\n";
        }
        file.close();
        Window().Controller().OnSerialListChosen(list.string());
    }
    void Highlight(int listId, int row) {
        LVITEMW state{};
        state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        state.state = LVIS_FOCUSED | LVIS_SELECTED;
        SendMessageW(Ctl(listId), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&state));
    }
    // The list's context menu as the keyboard opens it, read by a helper thread while it runs
    // modally and closed unchosen: "-" a separator, "[text]" a greyed entry.
    std::vector<std::wstring> ShownMenu(int listId) {
        std::vector<std::wstring> lines;
        DialogCloser reader(
            L"", nullptr,
            [&lines](HWND menuWindow) {
                const auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, 0x01E1, 0, 0));
                for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
                    wchar_t text[64] = {};
                    GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
                    lines.push_back((state & MF_SEPARATOR) != 0U ? L"-"
                                    : (state & MF_GRAYED) != 0U  ? L"[" + std::wstring(text) + L"]"
                                                                 : std::wstring(text));
                }
                PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 1);
            },
            L"#32768");
        PostMessageW(Window().Window(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Ctl(listId)), -1);
        PumpUntil([&] { return reader.Acted(); }, 10000);
        Pump(200);
        return lines;
    }
    // The controller's menu, written as ShownMenu reads the drawn one.
    std::vector<std::wstring> Model(int listId) {
        std::vector<std::wstring> lines;
        for (const ui::MenuEntry& entry : Window().Controller().ListMenu(listId)) {
            const std::wstring text = Utf8ToWide(entry.Text);
            lines.push_back(entry.Command == ui::kMenuSeparator ? L"-"
                            : entry.Enabled                     ? text
                                                                : L"[" + text + L"]");
        }
        return lines;
    }
    void PressKey(int id, WPARAM key) {
        Focus(id);
        PostMessageW(Ctl(id), WM_KEYDOWN, key, 1);
        PostMessageW(Ctl(id), WM_KEYUP, key, 0xC0000001);
        Pump(30);
    }
    std::wstring Clipboard() {
        std::wstring text;
        if (OpenClipboard(nullptr) != FALSE) {
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                text = static_cast<const wchar_t*>(GlobalLock(data));
                GlobalUnlock(data);
            }
            CloseClipboard();
        }
        return text;
    }
    void SetClipboard(const std::wstring& text) {
        ASSERT_NE(OpenClipboard(nullptr), FALSE);
        EmptyClipboard();
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
        memcpy(GlobalLock(data), text.c_str(), bytes);
        GlobalUnlock(data);
        SetClipboardData(CF_UNICODETEXT, data);
        CloseClipboard();
    }
};

TEST_F(DialogConsoleTest, EnterOnAHighlightedRowPicksItAndTheTargetLineFollows) {
    Rows(1011, {{"1", "127.0.0.171", "5555", "EC6108V9", "B", "M"},
                {"2", "127.0.0.172", "5888", "HG680V", "B", "M"}});
    Rows(1014, {{"1", "0123456789ABCDEF0123456789ABCDEF"}});
    Highlight(1011, 1);
    PressKey(1011, VK_RETURN);
    EXPECT_EQ(Window().GetAddress(1021), (ui::AddressNumbers{127, 0, 0, 172}));
    EXPECT_EQ(GetFocus(), Ctl(1016));
    EXPECT_TRUE(Messages().empty());  // picked, not burnt
    Highlight(1014, 0);
    PressKey(1014, VK_SPACE);
    EXPECT_EQ(TextOf(1016), L"0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(TextOf(ui::kIdSerialCounter), L"32/32");
    EXPECT_EQ(Window().GetText(ui::kIdStatusTarget),
              "目标：127.0.0.172 · HG680V · 串号 0123…CDEF → MAC 45:67:89:AB:CD:EF");
    EXPECT_EQ(GetFocus(), Ctl(1016));  // Enter now burns what the line names
    // Choosing another model by hand changes the line too.
    SendMessageW(Ctl(1013), CB_SETCURSEL, 12, 0);
    SendMessageW(Window().Window(), WM_COMMAND, MAKEWPARAM(1013, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Ctl(1013)));
    EXPECT_NE(Window().GetText(ui::kIdStatusTarget).find("· EC6108V9 ·"), std::string::npos);
}

TEST_F(DialogConsoleTest, TheSerialFieldTakesHexOnlyTypedOrPasted) {
    TypeChars(1016, L"0g1 z-a");
    EXPECT_EQ(TextOf(1016), L"01A");
    EXPECT_EQ(TextOf(ui::kIdSerialCounter), L"3/32");
    SetWindowTextW(Ctl(1016), L"");
    SetClipboard(L"  0123456789abcdef0123456789abcdef\r\n");
    SendMessageW(Ctl(1016), WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(1016), L"0123456789ABCDEF0123456789ABCDEF");
    SetWindowTextW(Ctl(1016), L"");
    SetClipboard(L"0123 4567");
    SendMessageW(Ctl(1016), WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(1016), L"");
}

TEST_F(DialogConsoleTest, TheListsMenuCopiesAndExportsCsv) {
    Rows(1011, {{"1", "127.0.0.171", "5555", "EC6108V9", "B,1", "M"},
                {"2", "127.0.0.172", "5888", "HG680V", "B", "M"}});
    Highlight(1011, 1);
    Window().RunListCommand(1011, 1);
    EXPECT_EQ(Clipboard(), L"2\t127.0.0.172\t5888\tHG680V\tB\tM\t\r\n");
    const auto csv = folder_ / "rows.csv";
    Window().SetSavePathHandler([&](const std::string&) { return csv.string(); });
    Window().RunListCommand(1011, 2);
    std::ifstream file(csv, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(bytes,
              "\xEF\xBB\xBF"
              "序号,IP地址,端口号,Equipment,BuildID,Model,box_id\n"
              "1,\"=\"\"127.0.0.171\"\"\",5555,EC6108V9,\"B,1\",M,\n"
              "2,\"=\"\"127.0.0.172\"\"\",5888,HG680V,B,M,\n");
}

// Both menus draw the controller's entries: its texts with the copy's key, its lines between
// groups, its greyed entries; a menu closed without a choice runs nothing.
TEST_F(DialogConsoleTest, TheListsMenusDrawTheControllersEntries) {
    using Lines = std::vector<std::wstring>;
    EXPECT_EQ(ShownMenu(1011), (Lines{L"[复制\tCtrl+C]", L"[导出 CSV...]", L"[读取]", L"-", L"看板",
                                      L"烧写记录", L"-", L"[批量烧写]"}));
    Rows(1011, {{"1", "127.0.0.171", "5555", "EC6108V9", "B", "M"}});
    Highlight(1011, 0);
    EXPECT_EQ(ShownMenu(1011), (Lines{L"复制\tCtrl+C", L"导出 CSV...", L"读取", L"-", L"看板",
                                      L"烧写记录", L"-", L"批量烧写"}));
    Rows(1014, {{"1", "0123456789ABCDEF0123456789ABCDEF"}});
    Highlight(1014, 0);
    const Lines serials = ShownMenu(1014);
    EXPECT_EQ(serials, Model(1014));
    EXPECT_EQ(serials.front(), L"复制\tCtrl+C");
    EXPECT_TRUE(Messages().empty());
}

// The journal keeps a serial pool, but nothing was imported yet: the menu's batch refuses
// with the pool's own word and burns nothing; the result list has its state column.
TEST_F(DialogConsoleTest, TheListsMenuBatchRefusesAnEmptyPoolAndTheListHasAStateColumn) {
    const auto header = reinterpret_cast<HWND>(SendMessageW(Ctl(1011), LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 8);
    Rows(1011, {{"1", "127.0.0.171", "5555", "EC6108V9", "B", "M"}});
    Window().RunListCommand(1011, 4);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, ledger::kMsgPoolEmpty);
    EXPECT_EQ(Messages()[0].Kind, ui::MessageKind::Warning);
    EXPECT_EQ(Cell(1011, 0, ui::kResultStateColumn), "");
    EXPECT_FALSE(Window().Controller().BatchRunning());
}

// 读取 from the result list's menu: what the box holds, in a box and the status bar, with the
// ledger's word on that serial.
TEST_F(DialogConsoleTest, TheResultListsReadShowsWhatTheBoxHolds) {
    const std::string serial = "0123456789ABCDEF0123456789ABCDEF";
    FakeAdbSession adb;
    adb.When("connect 127.0.0.186:5555").Out("connected to 127.0.0.186:5555\r\n");
    AnswerAsEc6108v9Holding(adb, serial);
    Listeners listeners;
    listeners.Listen("127.0.0.186", 5555);
    Rows(1011, {{"1", "127.0.0.186", "5555", "EC6108V9", "B", "EC6108V9"}});
    Highlight(1011, 0);
    Window().RunListCommand(1011, 5);
    WaitFor([&] { return !Messages().empty(); }, 30000, "the read's outcome");
    const std::string shown = Messages()[0].Text;
    EXPECT_NE(shown.find(serial), std::string::npos) << shown;
    EXPECT_NE(shown.find("45:67:89:AB:CD:EF"), std::string::npos) << shown;
    EXPECT_NE(shown.find("不在记录中"), std::string::npos) << shown;
    EXPECT_NE(Window().GetText(ui::kIdStatusOutcome).find(serial), std::string::npos)
        << Window().GetText(ui::kIdStatusOutcome);
}

TEST_F(DialogConsoleTest, TabFollowsTheFormsReadingOrder) {
    Focus(1016);
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        PressKey(GetDlgCtrlID(GetFocus()), VK_TAB);
        order.push_back(GetDlgCtrlID(GetFocus()));
    }
    EXPECT_EQ(order, (std::vector<int>{1027, 1017, 1018, 1023, IDC_IMPORT_BROWSE}));
}

}  // namespace
}  // namespace quenlor::wintest
