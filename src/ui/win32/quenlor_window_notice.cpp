// The closing banner: while the window waits for its boxes before it closes, the wait is said
// in large type across the form, read from the bench rather than from the title bar.
#include <windows.h>

#include <commctrl.h>

#include "ui/win32/bench_windows.h"
#include "ui/win32/quenlor_window.h"
#include "ui/win32/wide_text.h"

namespace quenlor::ui::win32 {
namespace {

constexpr COLORREF kNoticeBackground = RGB(0xFF, 0xF3, 0xC4);
constexpr COLORREF kNoticeText = RGB(0x7A, 0x4B, 0x00);

}  // namespace

void QuenlorWindow::AddClosingNotice() {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    // The negative height asks for a character height of Scaled(26), leaving out the internal
    // leading that a positive value would include.
    noticeFont_ = CreateFontW(-Scaled(26), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                              DEFAULT_PITCH | FF_SWISS, L"Microsoft YaHei");
    noticeBrush_ = CreateSolidBrush(kNoticeBackground);
    // Created hidden and with no size, since ShowClosingNotice places it before showing it.
    // SS_NOPREFIX keeps an ampersand in the text as a plain character.
    HWND notice = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_STATICW, L"",
        WS_CHILD | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX | WS_CLIPSIBLINGS, 0, 0, 0, 0, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdClosingNotice)), instance, nullptr);
    SendMessageW(notice, WM_SETFONT, reinterpret_cast<WPARAM>(noticeFont_), FALSE);
}

void QuenlorWindow::ShowClosingNotice(const std::wstring& text) {
    HWND notice = Control(kIdClosingNotice);
    SetWindowTextW(notice, text.c_str());
    // Empty text takes the banner down, and the whole form is repainted because the controls
    // beneath it had been clipped.
    if (text.empty()) {
        ShowWindow(notice, SW_HIDE);
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return;
    }
    // Over the form's controls: they leave the banner's place unpainted.
    for (HWND child = GetWindow(hwnd_, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        SetWindowLongPtrW(child, GWL_STYLE, style | WS_CLIPSIBLINGS);
    }
    PlaceClosingNotice();
    // The zeros are ignored under SWP_NOMOVE and SWP_NOSIZE; this call only raises the banner
    // above its siblings and shows it.
    SetWindowPos(notice, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    RedrawWindow(notice, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// PlaceForSize also runs this while the banner is visible, so it stays centred as the window is
// resized.
void QuenlorWindow::PlaceClosingNotice() {
    HWND notice = Control(kIdClosingNotice);
    RECT client{};
    GetClientRect(hwnd_, &client);
    TEXTMETRICW metrics{};
    HDC dc = GetDC(notice);
    // A DC from GetDC starts with the system's default font, so the banner's own font must be
    // selected before measuring.
    const HGDIOBJ old = SelectObject(dc, noticeFont_);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(notice, dc);
    // With a text height of 30, a margin of 8 and a client area of 600 by 400, the banner is 584
    // by 90 at (8, 155).
    const int height = metrics.tmHeight * 3;
    const int margin = Scaled(8);
    MoveWindow(notice, margin, (client.bottom - height) / 2, client.right - 2 * margin, height,
               TRUE);
}

bool QuenlorWindow::OnNoticeColour(HDC dc, HWND control, INT_PTR& brush) const {
    if (control != Control(kIdClosingNotice)) {
        return false;
    }
    SetTextColor(dc, kNoticeText);
    // Matches the brush, so the letters have no differently coloured box behind them.
    SetBkColor(dc, kNoticeBackground);
    brush = reinterpret_cast<INT_PTR>(noticeBrush_);
    return true;
}

}  // namespace quenlor::ui::win32
