// The two bench windows as one BoardView: the controller is attached while either window is
// open, so a closed board costs the burns nothing, and detached before the main window goes.
#include "ui/win32/bench_windows.h"

#include <algorithm>

#include "ui/dialog_handlers.h"

namespace quenlor::ui::win32 {

int Scaled(int pixels) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return MulDiv(pixels, dpi > 0 ? dpi : 96, 96);
}

HWND MakeBenchWindow(HWND owner, const wchar_t* className, WNDPROC proc, const std::wstring& title,
                     SIZE wanted, void* self) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    WNDCLASSEXW known{};
    known.cbSize = sizeof known;
    if (GetClassInfoExW(instance, className, &known) == FALSE) {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = proc;
        type.hInstance = instance;
        type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        type.lpszClassName = className;
        if (RegisterClassExW(&type) == 0) {
            return nullptr;
        }
    }
    // No larger than the screen's free area: a bench monitor may be small.
    RECT work{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = std::min<int>(wanted.cx, work.right - work.left);
    const int height = std::min<int>(wanted.cy, work.bottom - work.top);
    // Owned, not a child: it has its own place on the screen and goes with the main window.
    HWND window = CreateWindowExW(0, className, title.c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                  CW_USEDEFAULT, width, height, owner, nullptr, instance, self);
    if (window == nullptr) {
        return nullptr;
    }
    for (const WPARAM size : {WPARAM(ICON_BIG), WPARAM(ICON_SMALL)}) {
        const LRESULT icon = SendMessageW(owner, WM_GETICON, size, 0);
        SendMessageW(window, WM_SETICON, size, icon);
    }
    return window;
}

void BringToFront(HWND window) {
    if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
    }
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    BringWindowToTop(window);
}

BenchWindows::BenchWindows(DialogHandlers& controller, HWND owner)
    : controller_(controller),
      owner_(owner),
      board_(controller, [this] { WindowGone(); }),
      ledger_(controller, [this] { WindowGone(); }) {}

BenchWindows::~BenchWindows() {
    CloseAll();
}

void BenchWindows::OpenBoard() {
    if (board_.Handle() != nullptr) {
        BringToFront(board_.Handle());
        return;
    }
    if (board_.Create(owner_)) {
        Attach();
    }
}

void BenchWindows::OpenLedger() {
    if (ledger_.Handle() != nullptr) {
        BringToFront(ledger_.Handle());
        return;
    }
    if (ledger_.Create(owner_)) {
        Attach();
        ledger_.Refresh();
    }
}

void BenchWindows::Attach() {
    // The first window draws everything at once; the second finds what the first was told.
    if (!attached_) {
        attached_ = true;
        controller_.AttachBoard(this);
    }
}

void BenchWindows::WindowGone() {
    if (attached_ && board_.Handle() == nullptr && ledger_.Handle() == nullptr) {
        attached_ = false;
        controller_.AttachBoard(nullptr);
    }
}

void BenchWindows::CloseAll() {
    for (HWND window : {board_.Handle(), ledger_.Handle()}) {
        if (window != nullptr) {
            DestroyWindow(window);
        }
    }
    if (attached_) {
        attached_ = false;
        controller_.AttachBoard(nullptr);
    }
}

bool BenchWindows::PreTranslate(MSG& msg) {
    for (HWND window : {board_.Handle(), ledger_.Handle()}) {
        if (window != nullptr && (msg.hwnd == window || IsChild(window, msg.hwnd) != FALSE)) {
            return IsDialogMessageW(window, &msg) != FALSE;
        }
    }
    return false;
}

void BenchWindows::Beep() {
    ++beeps_;
    MessageBeep(MB_ICONHAND);
}

}  // namespace quenlor::ui::win32
