// Template 102 as the window shows it, the first start, the mode switch and typing limits.
#include "gui_fixture.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "burn/model_table.h"
#include "dialog_template_reader.h"
#include "quenlor_version.h"
#include "ui/dialog_template.h"
#include "ui/win32/resource.h"
#include "ui/win32/wide_text.h"

namespace quenlor::wintest {
namespace {

using ui::win32::WideToUtf8;

class DialogTemplateTest : public GuiFixture {};

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

// A control of the template as Win32 makes it: its window class and the style bits that
// carry its kind and style facts. Of the bits in Mask, the template holds exactly Bits.
struct Win32Style {
    const wchar_t* Class = L"";
    DWORD Mask = 0;
    DWORD Bits = 0;
};

Win32Style StyleOf(const ui::TemplateControl& control) {
    using ui::ControlKind;
    const auto fact = [&](unsigned flag, DWORD style) -> DWORD {
        return (control.Flags & flag) != 0 ? style : 0;
    };
    // Tab stops are exactly the table's, and so are the starts of groups, but for the statics:
    // LTEXT starts a group of its own accord, and a static takes no focus.
    Win32Style s{L"", WS_TABSTOP, fact(ui::kTabStop, WS_TABSTOP)};
    if (control.Kind != ControlKind::Static) {
        s.Mask |= WS_GROUP;
        s.Bits |= fact(ui::kStartsGroup, WS_GROUP);
    }
    const auto is = [&](const wchar_t* windowClass, DWORD mask, DWORD bits) {
        s.Class = windowClass;
        s.Mask |= mask;
        s.Bits |= bits;
    };
    switch (control.Kind) {
        case ControlKind::Radio:
            is(WC_BUTTONW, BS_TYPEMASK, BS_AUTORADIOBUTTON);
            break;
        case ControlKind::Check:
            is(WC_BUTTONW, BS_TYPEMASK, BS_AUTOCHECKBOX);
            break;
        case ControlKind::Push:
            is(WC_BUTTONW, BS_TYPEMASK,
               (control.Flags & ui::kDefaultButton) != 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            break;
        case ControlKind::Group:
            is(WC_BUTTONW, BS_TYPEMASK, BS_GROUPBOX);
            break;
        case ControlKind::Edit:
            // Without ES_AUTOHSCROLL a field takes no more than its width shows.
            is(WC_EDITW, WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER | ES_UPPERCASE,
               WS_BORDER | ES_AUTOHSCROLL | fact(ui::kDigitsOnly, ES_NUMBER) |
                   fact(ui::kUpperCase, ES_UPPERCASE));
            break;
        case ControlKind::Address:
            is(WC_IPADDRESSW, 0, 0);
            break;
        case ControlKind::List:
            is(WC_LISTVIEWW, LVS_TYPEMASK | WS_BORDER, LVS_REPORT | WS_BORDER);
            break;
        case ControlKind::Combo:
            is(WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL,
               CBS_DROPDOWNLIST | fact(ui::kSorted, CBS_SORT) | WS_VSCROLL);
            break;
        case ControlKind::Progress:
            is(PROGRESS_CLASSW, WS_BORDER, WS_BORDER);
            break;
        case ControlKind::Static:
            is(WC_STATICW, SS_TYPEMASK, SS_LEFT);
            break;
    }
    return s;
}

TEST(DialogTemplate, Template102IsAsTheWindowIsLaidOut) {
    DialogTemplate dialog;
    ASSERT_TRUE(ReadDialogTemplate(GetModuleHandleW(nullptr), IDD_QUENLOR_DIALOG, dialog));
    EXPECT_EQ(dialog.Width, ui::kTemplateWidth);
    EXPECT_EQ(dialog.Height, ui::kTemplateHeight);
    EXPECT_EQ(dialog.Font, L"MS Shell Dlg");
    EXPECT_EQ(dialog.PointSize, 9);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME |
                        DS_CENTER | DS_SETFONT;
    EXPECT_EQ(dialog.Style & ~DWORD(WS_VISIBLE), style) << std::hex << dialog.Style;
    EXPECT_EQ(dialog.ExStyle, DWORD(WS_EX_APPWINDOW));

    // The template's order is the table's, which is the tab order.
    const auto& table = ui::kTemplate102;
    ASSERT_EQ(dialog.Items.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ui::TemplateControl& e = table[i];
        const Win32Style expected = StyleOf(e);
        const TemplateItem& item = dialog.Items[i];
        SCOPED_TRACE(std::to_string(i) + ": " + e.Text);
        EXPECT_EQ(item.Id == 0xFFFF ? ui::kNoControlId : item.Id, e.Id);
        // Window class names are not case-sensitive; the resource compiler upper-cases them.
        EXPECT_EQ(_wcsicmp(item.Class.c_str(), expected.Class), 0) << WideToUtf8(item.Class);
        EXPECT_EQ(WideToUtf8(item.Text), e.Text);
        EXPECT_EQ(item.Style & expected.Mask, expected.Bits) << std::hex << item.Style;
        EXPECT_EQ((std::vector<int>{item.X, item.Y, item.Width, item.Height}),
                  (std::vector<int>{e.X, e.Y, e.Width, e.Height}));
    }
}

TEST_F(DialogTemplateTest, TheWindowIsMadeFromTheTemplate) {
    HWND dialog = Window().Window();
    RECT units{0, 0, ui::kTemplateWidth, ui::kTemplateHeight};
    MapDialogRect(dialog, &units);
    // At its smallest size; it opens larger (dialog_size_test.cpp).
    SetWindowPos(dialog, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(50);
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, units.right);
    EXPECT_GT(client.bottom, units.bottom);  // the status lines lie below the template
    EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    wchar_t caption[128] = {};
    GetWindowTextW(dialog, caption, 128);
    EXPECT_EQ(WideToUtf8(caption), std::string("Quenlor 机顶盒串号烧写 ") + QUENLOR_VERSION);
    EXPECT_NE(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0), 0);

    // Every control of the template is there; the tab stops follow the form's reading order
    // (of the mode group, the dialog manager keeps the stop on the checked button only).
    std::vector<int> tabStops;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        if ((GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) != 0 && id != 1000 && id != 1001) {
            tabStops.push_back(id);
        }
    }
    for (const ui::TemplateControl& e : ui::kTemplate102) {
        if (e.Id != ui::kNoControlId) {
            SCOPED_TRACE(e.Id);
            EXPECT_EQ(ClassOf(Ctl(e.Id)), StyleOf(e).Class);
        }
    }
    const std::vector<int> readingOrder = {1002,
                                           1003,
                                           1004,
                                           1005,
                                           1006,
                                           1028,
                                           1008,
                                           1026,
                                           1011,
                                           1013,
                                           1021,
                                           1016,
                                           1027,
                                           1017,
                                           1018,
                                           1023,
                                           IDC_IMPORT_BROWSE,
                                           1014};
    EXPECT_EQ(tabStops, readingOrder);
    // Tab enters the mode group at its checked button ("多 IP" on a first start).
    EXPECT_TRUE(GetWindowLongPtrW(Ctl(1001), GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(ClassOf(Ctl(IDC_IMPORT_BROWSE)), L"Button");
    EXPECT_EQ(TextOf(IDC_IMPORT_BROWSE), L"...");
}

TEST_F(DialogTemplateTest, ListsAndModelComboAreSetUpInOrder) {
    const auto count = static_cast<int>(SendMessageW(Ctl(1013), CB_GETCOUNT, 0, 0));
    ASSERT_EQ(count, kModelCount);
    for (int i = 0; i < kModelCount; ++i) {
        wchar_t name[64] = {};
        SendMessageW(Ctl(1013), CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(name));
        EXPECT_EQ(WideToUtf8(name), ModelTable[static_cast<std::size_t>(i)].Name) << i;
    }
    struct Column {
        int List;
        int Index;
        const char* Title;
        int Width;
    };
    const std::vector<Column> columns = {
        {1011, 0, "序号", 40},       {1011, 1, "IP地址", 120},  {1011, 2, "端口号", 52},
        {1011, 3, "Equipment", 120}, {1011, 4, "BuildID", 120}, {1011, 5, "Model", 120},
        {1014, 0, "序号", 40},       {1014, 1, "串号", 292},    {1014, 2, "状态", 56},
    };
    HDC dc = GetDC(Window().Window());
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(Window().Window(), dc);
    for (const Column& c : columns) {
        SCOPED_TRACE(std::to_string(c.List) + "/" + std::to_string(c.Index));
        wchar_t title[64] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = title;
        column.cchTextMax = 64;
        ASSERT_TRUE(SendMessageW(Ctl(c.List), LVM_GETCOLUMNW, static_cast<WPARAM>(c.Index),
                                 reinterpret_cast<LPARAM>(&column)));
        EXPECT_EQ(WideToUtf8(title), c.Title);
        EXPECT_EQ(column.cx, MulDiv(c.Width, dpi, 96));
        if (c.Index > 0) {  // the system keeps the first column left-aligned
            EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_CENTER);
        }
    }
    for (int list : {1011, 1014}) {
        const auto extended = SendMessageW(Ctl(list), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
        EXPECT_EQ(extended & (LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES),
                  LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    }
}

TEST_F(DialogTemplateTest, FirstStartShowsMultiIpAndWritesOnlyTheMode) {
    EXPECT_EQ(ConfigText(), "[Quenlor]\r\nMultiIP=1\r\n");
    EXPECT_EQ(IsDlgButtonChecked(Window().Window(), 1001), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(Window().Window(), 1000), BST_UNCHECKED);
    EXPECT_TRUE(IsWindowVisible(Ctl(1002)));
    EXPECT_TRUE(IsWindowVisible(Ctl(1003)));
    EXPECT_EQ(WideToUtf8(TextOf(1013)), "CM101s");
    EXPECT_EQ(SendMessageW(Ctl(1009), PBM_GETPOS, 0, 0), 0);
}

TEST_F(DialogTemplateTest, ModeClicksShowOrHideTheRangeFieldsAndStoreTheMode) {
    struct Case {
        int Radio;
        bool StartShown;
        bool EndShown;
        const char* Stored;
    };
    for (const Case& c :
         {Case{1030, false, false, "MultiIP=2"}, Case{1000, true, false, "MultiIP=0"},
          Case{1001, true, true, "MultiIP=1"}}) {
        SCOPED_TRACE(c.Radio);
        Click(c.Radio);
        EXPECT_EQ(IsDlgButtonChecked(Window().Window(), c.Radio), BST_CHECKED);
        EXPECT_EQ(IsWindowVisible(Ctl(1002)) != FALSE, c.StartShown);
        EXPECT_EQ(IsWindowVisible(Ctl(1003)) != FALSE, c.EndShown);
        EXPECT_NE(ConfigText().find(c.Stored), std::string::npos) << ConfigText();
    }
}

TEST_F(DialogTemplateTest, OptionClicksStoreTheirKeysAndThePortBoxesNothing) {
    Click(1027);
    Click(1028);
    Click(1004);
    EXPECT_EQ(ConfigText(), "[Quenlor]\r\nMultiIP=1\r\nreboot=1\r\nfilter=1\r\n");
    Click(1027);
    EXPECT_NE(ConfigText().find("reboot=0"), std::string::npos);
}

TEST_F(DialogTemplateTest, EscEndsTheWindow) {
    HWND window = Window().Window();
    Focus(1016);
    PostMessageW(Ctl(1016), WM_KEYDOWN, VK_ESCAPE, 1);
    WaitFor([&] { return IsWindow(window) == FALSE; }, 5000, "the window to go");
}

TEST_F(DialogTemplateTest, TypingIsLimitedAndFiltered) {
    // Only hexadecimal digits; letters show in upper case. A 33rd digit is not dropped: the
    // counter shows it and the write refuses the serial.
    TypeChars(1016, L"0123456789abcdef0123456789abcdefX");
    EXPECT_EQ(TextOf(1016), L"0123456789ABCDEF0123456789ABCDEF");
    PostMessageW(Ctl(1016), WM_CHAR, L'0', 1);
    Pump(50);
    EXPECT_EQ(TextOf(1016), L"0123456789ABCDEF0123456789ABCDEF0");
    EXPECT_EQ(TextOf(ui::kIdSerialCounter), L"33/32");
    // Text put there by the program is not cut.
    SetWindowTextW(Ctl(1016), L"0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(TextOf(1016), L"0123456789ABCDEF0123456789ABCDEF01234567");
    // The time-out takes digits only.
    SetWindowTextW(Ctl(1008), L"");
    TypeChars(1008, L"1a2-3");
    EXPECT_EQ(TextOf(1008), L"123");
    // "重    置" empties the serial field and puts the cursor there.
    Focus(1008);
    Click(1018);
    EXPECT_EQ(TextOf(1016), L"");
    EXPECT_EQ(GetFocus(), Ctl(1016));
}

}  // namespace
}  // namespace quenlor::wintest
