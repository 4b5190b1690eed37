// The window's sizing frame: template 102 with its status lines is the smallest size, and a
// larger window gives the room to the two lists (ui/anchor_layout.h says who follows which
// edge). The template itself stays a fixed dialog; the frame is added once it is made.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "ui/win32/quenlor_window.h"
#include "ui/win32/resource.h"

namespace quenlor::ui::win32 {
namespace {

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window) {
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

bool IsGroupBox(HWND window) {
    return _wcsicmp(ClassOf(window).c_str(), WC_BUTTONW) == 0 &&
           (GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

}  // namespace

void QuenlorWindow::MakeResizable() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    smallestClient_ = {client.right, client.bottom};
    placedWidth_ = client.right;
    RECT lowerGroup{0, kLowerGroupTop, 0, 0};
    MapDialogRect(hwnd_, &lowerGroup);

    anchored_.clear();
    for (HWND child = GetWindow(hwnd_, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT at{};
        GetWindowRect(child, &at);
        MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&at), 2);
        const bool lower = at.top >= lowerGroup.top;
        Follow how = lower ? Follow::Lower : Follow::Stay;
        switch (GetDlgCtrlID(child)) {
            case kIdResultList:
                how = Follow::GrowUpper;
                break;
            case kIdSerialList:
                how = Follow::GrowLower;
                break;
            case kIdImportPath:
                how = Follow::Wider;
                break;
            case IDC_IMPORT_BROWSE:
                how = Follow::Right;
                break;
            default:
                if (ClassOf(child) == STATUSCLASSNAMEW) {
                    how = Follow::Bottom;
                } else if (IsGroupBox(child)) {
                    how = lower ? Follow::GrowLower : Follow::GrowUpper;
                } else if (TextOf(child) == L"扫描结果") {
                    how = Follow::Centre;
                }
                break;
        }
        if (how != Follow::Stay) {
            anchored_.push_back(
                {child, {at.left, at.top, at.right - at.left, at.bottom - at.top}, how});
        }
    }

    // A regular sizing frame with the maximise box; the client area keeps its size.
    const auto style =
        static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)) | WS_THICKFRAME | WS_MAXIMIZEBOX;
    const auto extended =
        static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)) & ~DWORD(WS_EX_DLGMODALFRAME);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(style));
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(extended));
    RECT frame = client;
    AdjustWindowRectEx(&frame, style, FALSE, extended);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    GetWindowRect(hwnd_, &frame);
    smallestFrame_ = {frame.right - frame.left, frame.bottom - frame.top};
}

void QuenlorWindow::OpenLargerThanSmallest() {
    // The lists' last columns (the serials' 状态) have room at the size the window opens with;
    // the operator may still shrink it to the template.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = std::max<int>(
        smallestFrame_.cx, std::min<int>(smallestFrame_.cx * 5 / 4, work.right - work.left));
    const int height = std::max<int>(
        smallestFrame_.cy, std::min<int>(smallestFrame_.cy * 6 / 5, work.bottom - work.top));
    SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void QuenlorWindow::OnMinMaxInfo(MINMAXINFO& info) const {
    if (smallestFrame_.cx > 0) {
        info.ptMinTrackSize = {smallestFrame_.cx, smallestFrame_.cy};
    }
}

void QuenlorWindow::PlaceForSize(int width, int height) {
    if (anchored_.empty() || width <= 0 || height <= 0) {
        return;  // not yet laid out, or minimised
    }
    const int dx = width - smallestClient_.cx;
    const int dy = height - smallestClient_.cy;
    HDWP moves = BeginDeferWindowPos(static_cast<int>(anchored_.size()));
    for (const Anchored& a : anchored_) {
        const Box box = FollowGrowth(a.At, a.How, dx, dy);
        // Only what grows is given a size: a combo box's height is that of its open list.
        const bool sized = a.How == Follow::GrowUpper || a.How == Follow::GrowLower ||
                           a.How == Follow::Wider || a.How == Follow::Bottom;
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (sized ? 0U : UINT(SWP_NOSIZE));
        if (moves != nullptr) {
            moves = DeferWindowPos(moves, a.Control, nullptr, box.X, box.Y, box.Width, box.Height,
                                   flags);
        }
    }
    if (moves != nullptr) {
        EndDeferWindowPos(moves);
    }
    // The last column fills what the list gained or lost, as it did when the columns were
    // sized to their content.
    const bool widthChanged = width != placedWidth_;
    placedWidth_ = width;
    for (const int id : {kIdResultList, kIdSerialList}) {
        if (!widthChanged) {
            break;
        }
        HWND list = Control(id);
        HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        const auto columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        if (columns > 0) {
            SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(columns - 1),
                         LVSCW_AUTOSIZE_USEHEADER);
        }
    }
    if (IsWindowVisible(Control(kIdClosingNotice)) != FALSE) {
        PlaceClosingNotice();
    }
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace quenlor::ui::win32
