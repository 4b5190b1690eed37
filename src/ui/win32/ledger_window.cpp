// The ledger page's window (烧写记录): the records as the filters choose them, the counts per
// model, the pool's line and the held serials with 释放 and 作废. It reads nothing itself:
// every change of a filter goes to the controller, which sends the rows back.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/dialog_handlers.h"
#include "ui/win32/bench_windows.h"
#include "ui/win32/wide_text.h"
#include "ui/window_texts.h"

namespace quenlor::ui::win32 {
namespace {

constexpr wchar_t kLedgerClass[] = L"QuenlorLedgerPage";
// These ids come back in the low word of WM_COMMAND, where OnCommand sorts them. They start well
// above IDOK (1) and IDCANCEL (2), which the same switch handles for Enter and Esc.
enum ChildId : int {
    kIdDay = 200,
    kIdOutcome,
    kIdSearch,
    kIdRefresh,
    kIdExport,
    kIdRecords,
    kIdHeld,
    kIdRelease,
    kIdRetire,
};
constexpr int kMargin = 8;
constexpr int kGap = 6;

// Cuts blanks and line ends from both ends only: " AB12\r\n" has its first other character at 1
// and its last at 4, so four characters from 1 are kept. Text of blanks alone has to return early,
// because substr would throw on a start of npos.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string TextOf(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The buffer has one place more than the text for the terminating null. GetWindowTextW returns
    // the count without that null, so the resize drops it and anything the call did not fill.
    text.resize(
        static_cast<std::size_t>(std::max(0, GetWindowTextW(control, text.data(), length + 1))));
    return WideToUtf8(text);
}

}  // namespace

LedgerWindow::LedgerWindow(DialogHandlers& controller, std::function<void()> gone)
    : controller_(controller), gone_(std::move(gone)) {}

// hwnd_ is not assigned here, yet ShowWindow uses it, and MakeControls needs it while WM_CREATE is
// still being handled. It must therefore be set during creation, before that message reaches
// OnMessage.
bool LedgerWindow::Create(HWND owner) {
    if (MakeBenchWindow(owner, kLedgerClass, &ToolWindowProc<LedgerWindow>, L"烧写记录 - Quenlor",
                        {Scaled(1100), Scaled(640)}, this) == nullptr) {
        return false;
    }
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    return true;
}

// With hwnd_ null, Refresh and the Show methods leave the controls alone, and with held_ null
// Place does too. The callback runs last, when the members already say that the window is gone.
void LedgerWindow::Detached() {
    hwnd_ = nullptr;
    list_ = nullptr;
    held_ = nullptr;
    gone_();
}

LRESULT LedgerWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            MakeControls();
            return 0;
        case WM_SIZE:
            Place(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_GETMINMAXINFO:
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {Scaled(560), Scaled(360)};
            return 0;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// Runs once, from WM_CREATE. The controls are made with no size, and Place lays them out on
// WM_SIZE; it needs lineHeight_, which is measured at the end here. The order of creation is also
// the tab order.
void LedgerWindow::MakeControls() {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    // The main window's font: the page reads as a part of it.
    const auto font = SendMessageW(GetWindow(hwnd_, GW_OWNER), WM_GETFONT, 0, 0);
    // For a child window the menu argument carries the control's id. WM_SETFONT does not hand over
    // ownership, so the shared font is not deleted here.
    const auto make = [&](DWORD extended, const wchar_t* type, const std::wstring& text,
                          DWORD style, int id) {
        HWND control = CreateWindowExW(
            extended, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
        return control;
    };
    const DWORD dropList = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    day_ = make(0, WC_COMBOBOXW, L"", dropList, kIdDay);
    outcome_ = make(0, WC_COMBOBOXW, L"", dropList, kIdOutcome);
    // The order of the entries has a meaning: Refresh takes index 0 of the first box as today
    // only, and casts the index of the second to OutcomeFilter. CB_SETCURSEL sends no
    // CBN_SELCHANGE, so choosing the defaults here starts no refresh.
    for (const auto& [combo, items] :
         {std::pair{day_, std::vector<const wchar_t*>{L"今天", L"全部"}},
          std::pair{outcome_, std::vector<const wchar_t*>{L"全部结果", L"成功", L"失败"}}}) {
        for (const wchar_t* item : items) {
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
    }
    search_ = make(WS_EX_CLIENTEDGE, WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL, kIdSearch);
    // TRUE keeps the hint visible while the empty field has the focus.
    SendMessageW(search_, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"串号、MAC 或地址"));
    refresh_ = make(0, WC_BUTTONW, L"刷新", WS_TABSTOP | BS_PUSHBUTTON, kIdRefresh);
    export_ = make(0, WC_BUTTONW, L"导出 CSV", WS_TABSTOP | BS_PUSHBUTTON, kIdExport);

    list_ = make(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                 WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, kIdRecords);
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES;
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    int index = 0;
    for (const std::string& title : LedgerPageColumns()) {
        std::wstring text = Utf8ToWide(title);
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.cx = Scaled(90);
        column.pszText = text.data();
        column.iSubItem = index;
        SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&column));
        ++index;
    }

    const DWORD line = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS;
    perModel_ = make(0, WC_STATICW, L"", line, -1);
    pool_ = make(0, WC_STATICW, L"", line, -1);
    heldTitle_ = make(0, WC_STATICW, L"待处理串号:", SS_LEFT, -1);
    // Without LBS_SORT the lines stay in the order they were added, which Settle relies on to
    // match a row to heldSerials_. LBS_NOINTEGRALHEIGHT keeps the exact height Place gives instead
    // of rounding it to whole lines.
    held_ = make(WS_EX_CLIENTEDGE, WC_LISTBOXW, L"",
                 WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, kIdHeld);
    release_ =
        make(0, WC_BUTTONW, Utf8ToWide(kReleaseCaption), WS_TABSTOP | BS_PUSHBUTTON, kIdRelease);
    retire_ =
        make(0, WC_BUTTONW, Utf8ToWide(kRetireCaption), WS_TABSTOP | BS_PUSHBUTTON, kIdRetire);

    TEXTMETRICW metrics{};
    HDC dc = GetDC(hwnd_);
    // A fresh DC holds the system font, so the page's font has to be selected before measuring;
    // the old one goes back before the DC is released.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    lineHeight_ = metrics.tmHeight;
}

void LedgerWindow::Place(int width, int height) {
    if (held_ == nullptr || width <= 0 || height <= 0) {
        return;  // minimised
    }
    const int row = lineHeight_ + 10;
    const int button = Scaled(80);
    int x = kMargin;
    // For a drop-down box the height passed includes the opened list, so this is room for the
    // entries and not the height of the closed box.
    MoveWindow(day_, x, kMargin, Scaled(80), Scaled(200), TRUE);
    x += Scaled(80) + kGap;
    MoveWindow(outcome_, x, kMargin, Scaled(100), Scaled(200), TRUE);
    x += Scaled(100) + kGap;
    // The two buttons are laid out from the right edge and the search field takes what lies
    // between, but never less than its minimum, even if it then overlaps them.
    const int buttonsLeft = width - kMargin - 2 * button - kGap;
    MoveWindow(search_, x, kMargin, std::max(Scaled(80), buttonsLeft - kGap - x), row, TRUE);
    MoveWindow(refresh_, buttonsLeft, kMargin, button, row, TRUE);
    MoveWindow(export_, buttonsLeft + button + kGap, kMargin, button, row, TRUE);

    // The held serials take what two buttons need, or four lines; the records the rest.
    const int heldHeight = std::max(2 * row + kGap, 4 * lineHeight_ + 6);
    const int summary = 2 * (lineHeight_ + 4);
    const int listTop = kMargin + row + kGap;
    // With a line height of 16 and a height of 600, row is 26, heldHeight 70, summary 40 and
    // listTop 40, which leaves 430 for the records. The held serials then start at 522 and end at
    // 592, one margin above the bottom edge.
    const int listHeight =
        std::max(row, height - listTop - summary - heldHeight - 2 * kGap - kMargin);
    MoveWindow(list_, kMargin, listTop, width - 2 * kMargin, listHeight, TRUE);
    int y = listTop + listHeight + kGap;
    MoveWindow(perModel_, kMargin, y, width - 2 * kMargin, lineHeight_ + 2, TRUE);
    y += lineHeight_ + 4;
    MoveWindow(pool_, kMargin, y, width - 2 * kMargin, lineHeight_ + 2, TRUE);
    y += lineHeight_ + 4 + kGap;
    const int title = Scaled(80);
    MoveWindow(heldTitle_, kMargin, y + 4, title, lineHeight_ + 2, TRUE);
    const int heldLeft = kMargin + title + kGap;
    MoveWindow(held_, heldLeft, y, std::max(0, width - heldLeft - button - kGap - kMargin),
               heldHeight, TRUE);
    MoveWindow(release_, width - kMargin - button, y, button, row, TRUE);
    MoveWindow(retire_, width - kMargin - button, y + row + kGap, button, row, TRUE);
}

// Notifications from the search field fall through to the default, so typing alone does not
// filter; Enter or the refresh button does.
void LedgerWindow::OnCommand(int id, int code) {
    switch (id) {
        case IDOK:  // Enter in the search field
            Refresh();
            break;
        case IDCANCEL:  // Esc
            DestroyWindow(hwnd_);
            break;
        case kIdDay:
        case kIdOutcome:
            // The boxes also report opening, closing and focus changes under the same id; those
            // must not refresh.
            if (code == CBN_SELCHANGE) {
                Refresh();
            }
            break;
        case kIdRefresh:
            Refresh();
            break;
        case kIdExport:
            controller_.OnLedgerExport();
            break;
        case kIdRelease:
        case kIdRetire:
            Settle(id == kIdRetire);
            break;
        default:
            break;
    }
}

void LedgerWindow::Refresh() {
    if (hwnd_ == nullptr) {
        return;
    }
    LedgerFilter filter;
    filter.TodayOnly = SendMessageW(day_, CB_GETCURSEL, 0, 0) == 0;
    const auto outcome = static_cast<int>(SendMessageW(outcome_, CB_GETCURSEL, 0, 0));
    // With nothing selected the box answers CB_ERR (-1), which the clamp turns into 0, the entry
    // for all outcomes.
    filter.Outcome = static_cast<OutcomeFilter>(std::clamp(outcome, 0, 2));
    filter.Search = Trimmed(TextOf(search_));
    controller_.OnLedgerFilter(filter);
}

void LedgerWindow::ShowRows(const std::vector<std::vector<std::string>>& rows) {
    if (hwnd_ == nullptr) {
        return;
    }
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
    // Only reserves memory for the rows; the items themselves are still inserted below.
    SendMessageW(list_, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows.size()), 0);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            std::wstring text = Utf8ToWide(rows[row][column]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(row);
            item.iSubItem = static_cast<int>(column);
            item.pszText = text.data();
            // The first cell creates the row and the later ones fill it, so each row needs at
            // least one cell to keep the indices in step. The insert message requires a wParam of
            // 0, while the other takes the row there.
            SendMessageW(list_, column == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW,
                         column == 0 ? 0 : static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&item));
        }
    }
    // The wider of each title and its widest cell, as the Qt page sizes its columns.
    for (int column = 0; column < static_cast<int>(LedgerPageColumns().size()); ++column) {
        // Must follow the filling, since it measures the cells present. For the last column this
        // value also stretches it over the remaining width.
        SendMessageW(list_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                     LVSCW_AUTOSIZE_USEHEADER);
    }
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
}

void LedgerWindow::ShowSummary(const std::string& perModel, const std::string& pool) {
    if (hwnd_ != nullptr) {
        SetWindowTextW(perModel_, Utf8ToWide(perModel).c_str());
        SetWindowTextW(pool_, Utf8ToWide(pool).c_str());
    }
}

// serials and lines run in parallel: line i must describe serial i, because Settle turns the
// selected row into an index into heldSerials_. Emptying the box also clears the selection, so the
// operator has to choose again before the next settlement.
void LedgerWindow::ShowHeld(const std::vector<std::string>& serials,
                            const std::vector<std::string>& lines) {
    heldSerials_ = serials;
    if (hwnd_ == nullptr) {
        return;
    }
    SendMessageW(held_, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : lines) {
        // The temporary wide string lives until SendMessageW returns, and by then the list box has
        // its own copy.
        SendMessageW(held_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(line).c_str()));
    }
}

// retire is true for 作废 and false for 释放. With no selection LB_GETCURSEL gives LB_ERR (-1), and
// the range check makes the click do nothing.
void LedgerWindow::Settle(bool retire) {
    const auto row = static_cast<int>(SendMessageW(held_, LB_GETCURSEL, 0, 0));
    if (row < 0 || row >= static_cast<int>(heldSerials_.size())) {
        return;
    }
    // A copy: the controller shows the held serials anew before it returns.
    const std::string serial = heldSerials_[static_cast<std::size_t>(row)];
    controller_.OnHeldSettle(serial, retire);
}

}  // namespace quenlor::ui::win32
