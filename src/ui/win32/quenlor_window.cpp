// The dialog window itself: creation from template 102, the message table, painting when
// minimised, the hand-over of worker tasks, and the end of the window.
#include "ui/win32/quenlor_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <utility>

#include "ui/dialog_handlers.h"
#include "ui/win32/bench_windows.h"
#include "ui/win32/resource.h"
#include "ui/win32/wide_text.h"
#include "ui/window_texts.h"

namespace quenlor::ui::win32 {
namespace {

// Posted to the window when the task queue goes from empty to non-empty.
constexpr UINT kMsgRunTasks = WM_APP + 1;

HICON LoadAppIcon(HINSTANCE instance, int sizeMetricX, int sizeMetricY) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                         GetSystemMetrics(sizeMetricX),
                                         GetSystemMetrics(sizeMetricY), LR_DEFAULTCOLOR));
}

}  // namespace

QuenlorWindow::QuenlorWindow(DialogServices services)
    : controller_(MakeDialogController(*this, std::move(services))) {}

QuenlorWindow::~QuenlorWindow() {
    if (hwnd_ != nullptr) {
        quitOnDestroy_ = false;
        Close();
    }
    bench_.reset();
    controller_.reset();
    tasks_.Close();
    if (bigIcon_ != nullptr) {
        DestroyIcon(bigIcon_);
    }
    if (smallIcon_ != nullptr) {
        DestroyIcon(smallIcon_);
    }
    if (noticeFont_ != nullptr) {
        DeleteObject(noticeFont_);
    }
    if (noticeBrush_ != nullptr) {
        DeleteObject(noticeBrush_);
    }
}

bool QuenlorWindow::Create(HINSTANCE instance, bool quitOnDestroy) {
    quitOnDestroy_ = quitOnDestroy;
    bigIcon_ = LoadAppIcon(instance, SM_CXICON, SM_CYICON);
    smallIcon_ = LoadAppIcon(instance, SM_CXSMICON, SM_CYSMICON);
    HWND window = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_QUENLOR_DIALOG), nullptr,
                                     &QuenlorWindow::DialogProc, reinterpret_cast<LPARAM>(this));
    if (window == nullptr) {
        return false;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return true;
}

bool QuenlorWindow::PreTranslate(MSG& msg) {
    if (hwnd_ == nullptr) {
        return false;
    }
    if (bench_ && bench_->PreTranslate(msg)) {
        return true;
    }
    return OnListOrPathKey(msg) || IsDialogMessageW(hwnd_, &msg) != FALSE;
}

void QuenlorWindow::RunOnUiThread(std::function<void()> task) {
    tasks_.Push(std::move(task), [this] { PostMessageW(hwnd_, kMsgRunTasks, 0, 0); });
}

void QuenlorWindow::RunQueuedTasks() {
    const auto wake = [this] { PostMessageW(hwnd_, kMsgRunTasks, 0, 0); };
    while (hwnd_ != nullptr) {
        std::function<void()> task = tasks_.TakeOne(wake);
        if (!task) {
            return;
        }
        task();
    }
}

INT_PTR CALLBACK QuenlorWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<QuenlorWindow*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        self->hwnd_ = hwnd;
        self->OnInit();
        return TRUE;  // the system gives the focus to the first control that takes it
    }
    auto* self = reinterpret_cast<QuenlorWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (self == nullptr || self->hwnd_ != hwnd) {
        return FALSE;
    }
    return self->HandleMessage(message, wParam, lParam);
}

INT_PTR QuenlorWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NOTIFY:
            if (reinterpret_cast<const NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
                LRESULT result = CDRF_DODEFAULT;
                if (OnListCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam), result)) {
                    SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
                    return TRUE;
                }
                return FALSE;
            }
            if (reinterpret_cast<const NMHDR*>(lParam)->code == LVN_GETINFOTIPW) {
                return OnListInfoTip(*reinterpret_cast<NMLVGETINFOTIPW*>(lParam)) ? TRUE : FALSE;
            }
            if (OnNotify(*reinterpret_cast<const NMHDR*>(lParam))) {
                SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 0);
                return TRUE;
            }
            return FALSE;
        case WM_PAINT:
            return PaintIconic() ? TRUE : FALSE;
        case WM_CONTEXTMENU: {
            const auto source = reinterpret_cast<HWND>(wParam);
            if (source == Control(kIdResultList) || source == Control(kIdSerialList)) {
                ShowListMenu(source, lParam);
                return TRUE;
            }
            return FALSE;
        }
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == kSysMenuBoard) {
                bench_->OpenBoard();
                return TRUE;
            }
            if ((wParam & 0xFFF0) == kSysMenuLedger) {
                bench_->OpenLedger();
                return TRUE;
            }
            return FALSE;
        case WM_GETMINMAXINFO:
            OnMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
            return TRUE;
        case WM_SIZE:
            PlaceForSize(LOWORD(lParam), HIWORD(lParam));
            return TRUE;
        case WM_CTLCOLORSTATIC: {
            INT_PTR brush = 0;
            return OnNoticeColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                                  brush)
                       ? brush
                       : FALSE;
        }
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(bigIcon_);
        case WM_SETCURSOR:
            if (busy_) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            // A batch under way first finishes its running boxes, then closes the window.
            if (controller_->RequestClose()) {
                Close();
            }
            return TRUE;
        case kMsgRunTasks:
            RunQueuedTasks();
            return TRUE;
        case WM_DESTROY:
            tasks_.Close();
            return FALSE;
        case WM_NCDESTROY:
            hwnd_ = nullptr;
            if (quitOnDestroy_) {
                PostQuitMessage(0);
            }
            return FALSE;
        default:
            return FALSE;
    }
}

void QuenlorWindow::OnInit() {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    // The template's caption carries no version; the title comes from the project's.
    SetWindowTextW(hwnd_, Utf8ToWide(kWindowTitle).c_str());
    const int length = GetWindowTextLengthW(hwnd_);
    title_.assign(static_cast<std::size_t>(length) + 1, L'\0');
    title_.resize(static_cast<std::size_t>(GetWindowTextW(hwnd_, title_.data(), length + 1)));

    // The browse button takes the right end of the path field and follows it in tab order.
    HWND path = Control(kIdImportPath);
    RECT box{};
    GetWindowRect(path, &box);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&box), 2);
    const int height = box.bottom - box.top;
    const int width = height + height / 3;
    MoveWindow(path, box.left, box.top, box.right - box.left - width - 2, height, FALSE);
    HWND browse = CreateWindowExW(
        0, WC_BUTTONW, L"...", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
        box.right - width, box.top, width, height, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_IMPORT_BROWSE)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE)), nullptr);
    SendMessageW(browse, WM_SETFONT, static_cast<WPARAM>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)),
                 FALSE);
    AddConsoleControls();
    MakeResizable();
    AddClosingNotice();  // after: it follows no edge, it is placed when shown
    OpenLargerThanSmallest();

    // The board and the ledger page open from the system menu too: the result list's menu
    // is not there while a burn keeps the window busy.
    bench_ = std::make_unique<BenchWindows>(*controller_, hwnd_);
    HMENU system = GetSystemMenu(hwnd_, FALSE);
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, kSysMenuBoard, L"看板");
    AppendMenuW(system, MF_STRING, kSysMenuLedger, L"烧写记录");

    controller_->OnInitDialog();
}

void QuenlorWindow::OnCommand(int id, int code) {
    if (id == IDCANCEL) {  // Esc
        if (controller_->RequestClose()) {
            Close();
        }
        return;
    }
    if (code == EN_CHANGE && id == kIdSerialField && !settingText_) {
        controller_->OnSerialEdited();  // typed, pasted, deleted: the operator's text now
    }
    if (code == EN_CHANGE && id == kIdSerialField) {
        // Also while a burn runs: a label scanned meanwhile waits for the next box, and the
        // controller must see it arrive to keep it.
        controller_->OnFormChanged();
        return;
    }
    if (busy_) {
        return;
    }
    if (code == EN_CHANGE) {
        // The IP address control reports a change of any of its parts as EN_CHANGE.
        if (id == kIdBoxAddress) {
            controller_->OnFormChanged();
        }
        return;
    }
    if (code == EN_KILLFOCUS && id == kIdImportPath) {
        controller_->OnImportPathConfirmed();  // leaving the field confirms the path
        return;
    }
    if (code == CBN_SELCHANGE && id == kIdModelCombo) {
        controller_->OnFormChanged();
        return;
    }
    if (code != BN_CLICKED) {
        return;
    }
    switch (id) {
        case kIdWriteButton:
            controller_->OnWriteSerial();
            break;
        case kIdResetButton:
            controller_->OnReset();
            break;
        case kIdScanButton:
            controller_->OnScan();
            break;
        case kIdRebootCheck:
            controller_->OnRebootClicked();
            break;
        case kIdStbOnlyCheck:
            controller_->OnStbOnlyClicked();
            break;
        case kIdSingleIp:
        case kIdMultiIp:
        case kIdSwitchMode:
            controller_->OnModeChanged();
            break;
        case IDC_IMPORT_BROWSE:
            BrowseForList();
            break;
        default:
            break;  // IDOK from Enter on a disabled default button, the port check boxes
    }
}

bool QuenlorWindow::OnNotify(const NMHDR& header) {
    const auto id = static_cast<int>(header.idFrom);
    if (header.code == NM_DBLCLK && id == kIdResultList) {
        controller_->OnResultPicked(RowAtMessagePos(header.hwndFrom));
        return true;
    }
    if (header.code == NM_DBLCLK && id == kIdSerialList) {
        controller_->OnSerialPicked(RowAtMessagePos(header.hwndFrom));
        return true;
    }
    if (header.code == LVN_KEYDOWN && (id == kIdResultList || id == kIdSerialList) && !busy_) {
        const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
        if (key.wVKey == 'C' && GetKeyState(VK_CONTROL) < 0) {
            controller_->OnCopyRows(id);
            return true;
        }
    }
    return header.code == LVN_ITEMCHANGED && id == kIdResultList;
}

int QuenlorWindow::RowAtMessagePos(HWND list) const {
    // Where the cursor was when the double-click was queued, not where it is now.
    const DWORD pos = GetMessagePos();
    LVHITTESTINFO hit{};
    hit.pt = {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    ScreenToClient(list, &hit.pt);
    // Only the row counts; which column was hit does not matter.
    SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    return hit.iItem;
}

bool QuenlorWindow::PaintIconic() {
    if (!IsIconic(hwnd_)) {
        return false;
    }
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hwnd_, &paint);
    SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, bigIcon_);
    EndPaint(hwnd_, &paint);
    return true;
}

void QuenlorWindow::Close() {
    // The workers are cut off first, so nothing reaches a control once it is gone; the board's
    // windows go before the window that owns them.
    if (bench_) {
        bench_->CloseAll();
    }
    controller_->Shutdown();
    tasks_.Close();
    if (hwnd_ != nullptr) {
        DestroyWindow(hwnd_);
    }
}

}  // namespace quenlor::ui::win32
