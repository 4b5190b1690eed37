// The bench board's window: read from a metre away, so the counters and the tiles are in
// large type, and the tiles are painted by hand (one colour per state, a thick frame for a
// failure nobody has looked at) on a scrolling panel that hit-tests clicks to a box.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "ui/dialog_handlers.h"
#include "ui/win32/bench_windows.h"
#include "ui/win32/wide_text.h"
#include "ui/window_texts.h"

namespace quenlor::ui::win32 {
namespace {

constexpr wchar_t kBoardClass[] = L"QuenlorBenchBoard";
constexpr wchar_t kPanelClass[] = L"QuenlorBoardTiles";
enum ChildId : int { kIdStation = 100, kIdClear, kIdPanel, kIdDetail };
constexpr int kMargin = 8;
constexpr int kGap = 8;
constexpr int kPad = 10;  // inside a tile
constexpr COLORREF kPoolLowRed = RGB(0xD3, 0x2F, 0x2F);
// The hexadecimal digits: a tile holds any serial whole, 32 of the widest of them.
constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";

HFONT MakeFont(int pixels, bool bold) {
    return CreateFontW(-Scaled(pixels), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"Microsoft YaHei");
}

SIZE TextSize(HDC dc, HFONT font, const std::wstring& text) {
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    size.cy = metrics.tmHeight;
    return size;
}

void SetText(HWND control, const std::string& text) {
    SetWindowTextW(control, Utf8ToWide(text).c_str());
}

}  // namespace

BoardWindow::BoardWindow(DialogHandlers& controller, std::function<void()> gone)
    : controller_(controller), gone_(std::move(gone)) {}

BoardWindow::~BoardWindow() {
    if (hwnd_ != nullptr) {
        DestroyWindow(hwnd_);
    }
    for (HFONT font : {counterFont_, stateFont_, textFont_, controlFont_}) {
        if (font != nullptr) {
            DeleteObject(font);
        }
    }
}

bool BoardWindow::Create(HWND owner) {
    if (counterFont_ == nullptr) {
        counterFont_ = MakeFont(28, true);
        stateFont_ = MakeFont(24, true);
        textFont_ = MakeFont(18, false);
        controlFont_ = MakeFont(16, false);
    }
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    if (GetClassInfoExW(instance, kPanelClass, &panel) == FALSE) {
        panel.lpfnWndProc = &BoardWindow::PanelProc;
        panel.hInstance = instance;
        panel.hCursor = LoadCursorW(nullptr, IDC_HAND);
        panel.lpszClassName = kPanelClass;
        if (RegisterClassExW(&panel) == 0) {
            return false;
        }
    }
    // WM_CREATE makes the controls; hwnd_ is known from WM_NCCREATE on.
    if (MakeBenchWindow(owner, kBoardClass, &ToolWindowProc<BoardWindow>, L"看板 - Quenlor",
                        {Scaled(1000), Scaled(720)}, this) == nullptr) {
        return false;
    }
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    return true;
}

void BoardWindow::Detached() {
    hwnd_ = nullptr;
    panel_ = nullptr;
    gone_();
}

LRESULT BoardWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            MakeControls();
            return 0;
        case WM_SIZE:
            Place(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_GETMINMAXINFO:
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {Scaled(520), Scaled(400)};
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) {  // Esc
                DestroyWindow(hwnd_);
            } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kIdStation) {
                controller_.OnStationSwitch();
            } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kIdClear) {
                controller_.OnClearBoard();
            }
            return 0;
        case WM_CTLCOLORSTATIC: {
            const auto control = reinterpret_cast<HWND>(lParam);
            if (std::find(std::begin(counters_), std::end(counters_), control) ==
                std::end(counters_)) {
                break;
            }
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, control == counters_[2] && shown_.PoolLow
                                 ? kPoolLowRed
                                 : GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_MOUSEWHEEL:
            // The focus sits on a button or the detail; the wheel means the tiles.
            return SendMessageW(panel_, message, wParam, lParam);
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void BoardWindow::MakeControls() {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    const auto make = [&](DWORD extended, const wchar_t* type, const std::wstring& text,
                          DWORD style, int id, HFONT font) {
        HWND control =
            CreateWindowExW(extended, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                            hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                            id == kIdPanel ? this : nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    for (HWND& counter : counters_) {
        counter = make(0, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, -1, counterFont_);
    }
    station_ = make(0, L"BUTTON", Utf8ToWide(kStationOnCaption), WS_TABSTOP | BS_PUSHBUTTON,
                    kIdStation, controlFont_);
    clear_ = make(0, L"BUTTON", L"清除看板", WS_TABSTOP | BS_PUSHBUTTON, kIdClear, controlFont_);
    stationLine_ =
        make(0, L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS, -1, controlFont_);
    panel_ = make(WS_EX_CLIENTEDGE, kPanelClass, L"", WS_VSCROLL, kIdPanel, textFont_);
    detail_ = make(WS_EX_CLIENTEDGE, L"EDIT", L"",
                   WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, kIdDetail,
                   controlFont_);

    HDC dc = GetDC(hwnd_);
    SIZE serial{};
    for (const wchar_t digit : std::wstring_view(kHexDigits)) {
        const SIZE one = TextSize(dc, textFont_, std::wstring(32, digit));
        serial.cx = std::max(serial.cx, one.cx);
        serial.cy = one.cy;
    }
    counterLine_ = TextSize(dc, counterFont_, L"成功").cy;
    stateLine_ = TextSize(dc, stateFont_, L"烧写中").cy;
    textLine_ = serial.cy;
    controlLine_ = TextSize(dc, controlFont_, L"看板").cy;
    stationWidth_ = std::max(TextSize(dc, controlFont_, Utf8ToWide(kStationOnCaption)).cx,
                             TextSize(dc, controlFont_, Utf8ToWide(kStationOffCaption)).cx) +
                    Scaled(32);
    clearWidth_ = TextSize(dc, controlFont_, L"清除看板").cx + Scaled(32);
    ReleaseDC(hwnd_, dc);
    // Room for the alarm's frame beside the serial.
    tileWidth_ = serial.cx + 2 * kPad + 8;
    tileHeight_ = 2 * kPad + stateLine_ + 4 * textLine_;

    // What the window was told while it was closed, or before it was first made.
    DrawCounters();
    ShowStation(running_, line_);
    ShowTileDetail(detailText_);
}

void BoardWindow::Place(int width, int height) {
    if (panel_ == nullptr || width <= 0 || height <= 0) {
        return;  // minimised
    }
    const int counterHeight = counterLine_ + 8;
    const int column = (width - 2 * kMargin) / 4;
    for (int i = 0; i < 4; ++i) {
        MoveWindow(counters_[i], kMargin + i * column, kMargin, column, counterHeight, TRUE);
    }
    int y = kMargin + counterHeight + 4;
    const int buttonHeight = controlLine_ + 14;
    MoveWindow(station_, kMargin, y, stationWidth_, buttonHeight, TRUE);
    MoveWindow(clear_, kMargin + stationWidth_ + kGap, y, clearWidth_, buttonHeight, TRUE);
    const int lineLeft = kMargin + stationWidth_ + clearWidth_ + 3 * kGap;
    MoveWindow(stationLine_, lineLeft, y + (buttonHeight - controlLine_) / 2,
               std::max(0, width - lineLeft - kMargin), controlLine_ + 2, TRUE);
    y += buttonHeight + kGap;
    const int detailHeight = 4 * controlLine_ + 8;
    MoveWindow(panel_, kMargin, y, width - 2 * kMargin,
               std::max(0, height - y - detailHeight - 2 * kMargin), TRUE);
    MoveWindow(detail_, kMargin, height - kMargin - detailHeight, width - 2 * kMargin, detailHeight,
               TRUE);
}

void BoardWindow::ShowTiles(const std::vector<ShownTile>& tiles) {
    tiles_ = tiles;
    if (panel_ != nullptr) {
        UpdateScroll();
        InvalidateRect(panel_, nullptr, FALSE);
    }
}

void BoardWindow::ShowCounters(const ShownCounters& counters) {
    shown_ = counters;
    DrawCounters();
}

void BoardWindow::DrawCounters() {
    if (hwnd_ == nullptr || counters_[0] == nullptr) {
        return;
    }
    SetText(counters_[0], shown_.SucceededText);
    SetText(counters_[1], shown_.FailedText);
    SetText(counters_[2], shown_.FreeText);
    SetText(counters_[3], shown_.PerHourText);
    InvalidateRect(counters_[2], nullptr, TRUE);  // its colour follows PoolLow
}

void BoardWindow::ShowStation(bool running, const std::string& line) {
    running_ = running;
    line_ = line;
    if (station_ != nullptr && hwnd_ != nullptr) {
        SetText(station_, running ? kStationOffCaption : kStationOnCaption);
        SetText(stationLine_, line);
    }
}

void BoardWindow::ShowTileDetail(const std::string& text) {
    detailText_ = text;
    if (detail_ == nullptr || hwnd_ == nullptr) {
        return;
    }
    std::wstring lines;  // the edit control breaks lines at CR LF only
    for (const wchar_t c : Utf8ToWide(text)) {
        if (c == L'\n') {
            lines += L'\r';
        }
        lines += c;
    }
    SetWindowTextW(detail_, lines.c_str());
}

}  // namespace quenlor::ui::win32
