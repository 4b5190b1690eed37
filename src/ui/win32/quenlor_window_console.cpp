// What the window adds around template 102 for the operator: the status bar under it, the
// serial counter, the hex-only serial field, the reading-order tab sequence, the keys that
// pick a list row or confirm the list path, and the lists' context menu.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <string>

#include "ui/dialog_handlers.h"
#include "ui/serial_input.h"
#include "ui/win32/bench_windows.h"
#include "ui/win32/quenlor_window.h"
#include "ui/win32/resource.h"
#include "ui/win32/wide_text.h"

namespace quenlor::ui::win32 {
namespace {

std::wstring ClipboardText(HWND owner) {
    std::wstring text;
    if (OpenClipboard(owner) == FALSE) {
        return text;
    }
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The serial field takes hexadecimal digits only, typed or pasted, and ES_UPPERCASE shows them
// in upper case. No limit stops them: a 33rd digit stays, and the write refuses the serial.
// Typed or pasted text replaces a text the program filled in, as the controller (`handlers`)
// tells.
LRESULT CALLBACK SerialFieldProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR handlers) {
    const auto replaceFilled = [edit, handlers] {
        if (reinterpret_cast<DialogHandlers*>(handlers)->OnSerialTyping()) {
            SendMessageW(edit, EM_SETSEL, 0, -1);  // what is inserted next replaces it all
        }
    };
    if (message == WM_CHAR && wParam >= 0x20 && wParam != 0x7F) {
        const char typed = wParam < 0x80 ? static_cast<char>(wParam) : '?';
        if (!AcceptSerialInput(std::string(1, typed), false)) {
            MessageBeep(MB_OK);
            return 0;
        }
        replaceFilled();
    } else if (message == WM_PASTE) {
        const auto accepted = AcceptSerialInput(WideToUtf8(ClipboardText(edit)), true);
        if (!accepted) {
            MessageBeep(MB_OK);
            return 0;
        }
        replaceFilled();
        SendMessageW(edit, EM_REPLACESEL, TRUE,
                     reinterpret_cast<LPARAM>(Utf8ToWide(*accepted).c_str()));
        return 0;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

void QuenlorWindow::AddConsoleControls() {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    const auto font = static_cast<WPARAM>(SendMessageW(hwnd_, WM_GETFONT, 0, 0));

    // The counter lies under the serial field's right end, above the restart check box.
    RECT counter{130, 290, 174, 300};
    MapDialogRect(hwnd_, &counter);
    HWND counterText = CreateWindowExW(
        0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_RIGHT, counter.left, counter.top,
        counter.right - counter.left, counter.bottom - counter.top, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdSerialCounter)), instance, nullptr);
    SendMessageW(counterText, WM_SETFONT, font, FALSE);

    // Two status lines under the template: the target across the width, then the scan and
    // the last outcome. The window grows by their height.
    RECT client{};
    GetClientRect(hwnd_, &client);
    for (int line = 0; line < 2; ++line) {
        statusBars_[line] = CreateWindowExW(
            0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE, 0,
            0, 0, 0, hwnd_, nullptr, instance, nullptr);
        SendMessageW(statusBars_[line], WM_SETFONT, font, FALSE);
    }
    RECT probe{};
    GetWindowRect(statusBars_[0], &probe);
    TEXTMETRICW metrics{};
    HDC dc = GetDC(hwnd_);
    const auto old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    const int lineHeight = metrics.tmHeight + 8;
    const int width = client.right - client.left;
    for (int line = 0; line < 2; ++line) {
        MoveWindow(statusBars_[line], 0, client.bottom + line * lineHeight, width, lineHeight,
                   FALSE);
    }
    int parts[2] = {width * 2 / 5, -1};
    SendMessageW(statusBars_[1], SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left,
                 frame.bottom - frame.top + 2 * lineHeight, SWP_NOMOVE | SWP_NOZORDER);

    SetWindowSubclass(Control(kIdSerialField), SerialFieldProc, 1,
                      reinterpret_cast<DWORD_PTR>(controller_.get()));

    // The form's reading order: down the left column of each group, then its list.
    HWND previous = HWND_TOP;
    constexpr int kReadingOrder[] = {
        kIdSingleIp,    kIdMultiIp,     kIdSwitchMode,  kIdStartAddress, kIdEndAddress,
        kIdPort5555,    kIdPort5888,    kIdPort30016,   kIdStbOnlyCheck, kIdTimeOut,
        kIdScanButton,  kIdResultList,  kIdModelCombo,  kIdBoxAddress,   kIdSerialField,
        kIdRebootCheck, kIdWriteButton, kIdResetButton, kIdImportPath,   IDC_IMPORT_BROWSE,
        kIdSerialList};
    for (const int id : kReadingOrder) {
        HWND control = Control(id);
        SetWindowPos(control, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = control;
    }
}

bool QuenlorWindow::SetStatusText(int id, const std::wstring& text) {
    HWND bar = id == kIdStatusTarget ? statusBars_[0] : statusBars_[1];
    const WPARAM part = id == kIdStatusOutcome ? 1 : 0;
    if (id != kIdStatusTarget && id != kIdStatusScan && id != kIdStatusOutcome) {
        return false;
    }
    statusTexts_[id] = text;
    SendMessageW(bar, SB_SETTEXTW, part, reinterpret_cast<LPARAM>(text.c_str()));
    return true;
}

bool QuenlorWindow::OnListOrPathKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || busy_) {
        return false;
    }
    HWND focus = GetFocus();
    if (msg.wParam == VK_RETURN && focus == Control(kIdImportPath)) {
        // Enter confirms the path; it does not reach the default button (the write).
        controller_->OnImportPathConfirmed();
        return true;
    }
    const bool results = focus == Control(kIdResultList);
    if ((!results && focus != Control(kIdSerialList)) ||
        (msg.wParam != VK_RETURN && msg.wParam != VK_SPACE)) {
        return false;
    }
    // Enter or Space picks the highlighted row as a double-click does, rather than burning.
    const int row = static_cast<int>(SendMessageW(focus, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                  LVNI_FOCUSED | LVNI_SELECTED));
    if (results) {
        controller_->OnResultPicked(row);
    } else {
        controller_->OnSerialPicked(row);
    }
    return true;
}

void QuenlorWindow::ShowListMenu(HWND list, LPARAM at) {
    if (busy_) {
        return;
    }
    const bool results = list == Control(kIdResultList);
    POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == -1) {  // from the keyboard: at the list's corner
        RECT box{};
        GetWindowRect(list, &box);
        point = {box.left + 8, box.top + 8};
    }
    const int id = results ? kIdResultList : kIdSerialList;
    HMENU menu = CreatePopupMenu();
    for (const MenuEntry& entry : controller_->ListMenu(id)) {
        if (entry.Command == kMenuSeparator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, MF_STRING | (entry.Enabled ? 0U : MF_GRAYED),
                        static_cast<UINT_PTR>(entry.Command), Utf8ToWide(entry.Text).c_str());
        }
    }
    const auto chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    if (chosen != 0) {  // 0: closed without a choice
        RunListCommand(id, chosen);
    }
}

void QuenlorWindow::RunListCommand(int listId, unsigned command) {
    controller_->OnListMenuEntry(listId, static_cast<int>(command));
}

void QuenlorWindow::ShowBenchPage(BenchPage page) {
    if (page == BenchPage::Board) {
        bench_->OpenBoard();
    } else {
        bench_->OpenLedger();
    }
}

void QuenlorWindow::SetClipboardText(const std::string& text) {
    // Lines end in CR LF on the Windows clipboard.
    std::wstring wide;
    for (const wchar_t c : Utf8ToWide(text)) {
        if (c == L'\n') {
            wide += L'\r';
        }
        wide += c;
    }
    if (OpenClipboard(hwnd_) == FALSE) {
        return;
    }
    EmptyClipboard();
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* target = GlobalLock(data)) {
            memcpy(target, wide.c_str(), bytes);
            GlobalUnlock(data);
            if (SetClipboardData(CF_UNICODETEXT, data) == nullptr) {
                GlobalFree(data);
            }
        } else {
            GlobalFree(data);
        }
    }
    CloseClipboard();
}

std::string QuenlorWindow::AskSavePath(const std::string& suggestedName) {
    if (savePathHandler_) {
        return savePathHandler_(suggestedName);
    }
    std::wstring buffer(32768, L'\0');
    const std::wstring suggested = Utf8ToWide(suggestedName);
    buffer.replace(0, suggested.size(), suggested);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = hwnd_;
    dialog.lpstrFilter = L"CSV (*.csv)\0*.csv\0所有文件 (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrDefExt = L"csv";
    // The working folder holds config.ini: the box must not move it.
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
    if (GetSaveFileNameW(&dialog) == FALSE) {
        return {};
    }
    return WideToUtf8(buffer.c_str());
}

}  // namespace quenlor::ui::win32
