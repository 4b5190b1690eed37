#include "ui/win32/message_box.h"

#include <utility>

namespace quenlor::ui::win32 {
namespace {

// The box being opened on this thread; a box opened while another is up (a worker's result
// reaching the window) stacks over it.
struct PendingBox {
    HHOOK Hook = nullptr;
    HHOOK Keys = nullptr;
    const std::wstring* Title = nullptr;  // cleared once its box is widened
    HWND Owner = nullptr;
    HWND Field = nullptr;
    ULONGLONG LastTyped = 0;  // when a character last went to the field; 0: none since Return
};
thread_local PendingBox* pending = nullptr;

void WidenForTitle(HWND box, const std::wstring& title) {
    RECT frame{};
    RECT client{};
    GetWindowRect(box, &frame);
    GetClientRect(box, &client);
    const int width = frame.right - frame.left;
    const int borders = width - (client.right - client.left);
    // Besides its text the caption holds the close button, room for an icon, and margins.
    const int needed = CaptionTextWidth(title) + borders + 2 * GetSystemMetrics(SM_CXSIZE) +
                       GetSystemMetrics(SM_CXSMICON);
    if (needed <= width) {
        return;
    }
    const int grow = needed - width;
    // The box keeps its centre, and its contents move as one block to stay centred in it.
    SetWindowPos(box, nullptr, frame.left - grow / 2, frame.top, needed, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT at{};
        GetWindowRect(child, &at);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&at), 2);
        SetWindowPos(child, nullptr, at.left + grow / 2, at.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    PendingBox* box = pending;
    if (code == HCBT_ACTIVATE && box != nullptr && box->Title != nullptr) {
        const auto window = reinterpret_cast<HWND>(wParam);
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (std::wstring(className) == L"#32770") {
            WidenForTitle(window, *box->Title);
            box->Title = nullptr;
        }
    }
    return CallNextHookEx(box != nullptr ? box->Hook : nullptr, code, wParam, lParam);
}

// Keys meant for the box's own windows (the box and its buttons), not the field or another
// window of the program.
bool ForTheBox(const PendingBox& box, HWND target) {
    HWND root = GetAncestor(target, GA_ROOT);
    return root != nullptr && root != box.Owner && GetWindow(root, GW_OWNER) == box.Owner;
}

// Sees every message the box's loop takes from the queue, before the box does: a character is
// the field's, and the Return that ends a burst is nobody's (WM_NULL).
LRESULT CALLBACK OnQueuedMessage(int code, WPARAM wParam, LPARAM lParam) {
    PendingBox* box = pending;
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && box != nullptr && box->Field != nullptr &&
        ForTheBox(*box, msg->hwnd)) {
        const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if (msg->message == WM_CHAR && msg->wParam >= 0x20 && msg->wParam != 0x7F && !control) {
            SendMessageW(box->Field, WM_CHAR, msg->wParam, msg->lParam);
            box->LastTyped = GetTickCount64();
            msg->message = WM_NULL;
        } else if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && box->LastTyped != 0 &&
                   GetTickCount64() - box->LastTyped <= kScannerGapMs) {
            box->LastTyped = 0;  // the burst is over; the next Return is the operator's
            msg->message = WM_NULL;
        }
    }
    return CallNextHookEx(box != nullptr ? box->Keys : nullptr, code, wParam, lParam);
}

}  // namespace

int CaptionTextWidth(const std::wstring& title) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) == FALSE) {
        return 0;
    }
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return size.cx;
}

int TitledMessageBox(HWND owner, const std::wstring& text, const std::wstring& title, UINT type,
                     HWND serialField) {
    PendingBox box;
    box.Title = &title;
    box.Owner = owner;
    box.Field = serialField;
    box.Hook = SetWindowsHookExW(WH_CBT, &OnCbt, nullptr, GetCurrentThreadId());
    if (serialField != nullptr) {
        box.Keys =
            SetWindowsHookExW(WH_GETMESSAGE, &OnQueuedMessage, nullptr, GetCurrentThreadId());
    }
    PendingBox* outer = std::exchange(pending, &box);
    const int answer = MessageBoxW(owner, text.c_str(), title.c_str(), type);
    pending = outer;
    for (HHOOK hook : {box.Hook, box.Keys}) {
        if (hook != nullptr) {
            UnhookWindowsHookEx(hook);
        }
    }
    return answer;
}

}  // namespace quenlor::ui::win32
