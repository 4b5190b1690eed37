// The passive view: each DialogView call is one common-control message to a control of
// template 102.
#include "ui/win32/quenlor_window.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ui/dialog_handlers.h"
#include "ui/win32/message_box.h"
#include "ui/win32/wide_text.h"

namespace quenlor::ui::win32 {
namespace {

// Column widths are given for 96 dots per inch; a larger system font gets wider columns so
// that the titles still fit.
int ScaledWidth(HWND window, int widthPx) {
    HDC dc = GetDC(window);
    const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc != nullptr) {
        ReleaseDC(window, dc);
    }
    return MulDiv(widthPx, dpi > 0 ? dpi : 96, 96);
}

}  // namespace

std::string QuenlorWindow::GetText(int id) {
    if (const auto it = statusTexts_.find(id); it != statusTexts_.end()) {
        return WideToUtf8(it->second);
    }
    HWND control = Control(id);
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return WideToUtf8(text);
}

void QuenlorWindow::SetText(int id, const std::string& text) {
    if (id == kIdClosingNotice) {
        // Across the form, and in the title bar, which stays in sight in the task bar.
        SetWindowTextW(
            hwnd_, text.empty() ? title_.c_str() : (title_ + L" - " + Utf8ToWide(text)).c_str());
        ShowClosingNotice(Utf8ToWide(text));
        return;
    }
    // On 1023 its EN_CHANGE loads nothing.
    if (!SetStatusText(id, Utf8ToWide(text))) {
        settingText_ = true;
        SetWindowTextW(Control(id), Utf8ToWide(text).c_str());
        settingText_ = false;
        if (id == kIdSerialField) {
            controller_->OnSerialFieldSet(text);
        }
    }
}

bool QuenlorWindow::IsChecked(int id) {
    return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED;
}

void QuenlorWindow::SetChecked(int id, bool checked) {
    CheckDlgButton(hwnd_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

AddressNumbers QuenlorWindow::GetAddress(int id) {
    // A blank part reads as 0, as the control itself reports it.
    DWORD value = 0;
    SendMessageW(Control(id), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
    return {FIRST_IPADDRESS(value), SECOND_IPADDRESS(value), THIRD_IPADDRESS(value),
            FOURTH_IPADDRESS(value)};
}

void QuenlorWindow::SetAddress(int id, const AddressNumbers& numbers) {
    const auto part = [](int n) { return static_cast<BYTE>(std::clamp(n, 0, 255)); };
    const DWORD value =
        MAKEIPADDRESS(part(numbers[0]), part(numbers[1]), part(numbers[2]), part(numbers[3]));
    SendMessageW(Control(id), IPM_SETADDRESS, 0, static_cast<LPARAM>(value));
}

void QuenlorWindow::ClearAddress(int id) {
    SendMessageW(Control(id), IPM_CLEARADDRESS, 0, 0);
}

void QuenlorWindow::SetVisible(int id, bool visible) {
    ShowWindow(Control(id), visible ? SW_SHOW : SW_HIDE);
}

void QuenlorWindow::SetFocus(int id) {
    // Through the dialog manager, so the default button follows the focus.
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE);
}

void QuenlorWindow::InsertComboItem(int id, int index, const std::string& text) {
    // CB_INSERTSTRING puts the item at the index even in a sorting combo box.
    const std::wstring wide = Utf8ToWide(text);
    SendMessageW(Control(id), CB_INSERTSTRING, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(wide.c_str()));
}

int QuenlorWindow::GetComboSelection(int id) {
    return static_cast<int>(SendMessageW(Control(id), CB_GETCURSEL, 0, 0));
}

void QuenlorWindow::SetComboSelection(int id, int index) {
    SendMessageW(Control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void QuenlorWindow::SetListColumns(int id, const std::vector<ListColumn>& columns) {
    HWND list = Control(id);
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_INFOTIP;
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    int index = 0;
    for (const ListColumn& column : columns) {
        std::wstring title = Utf8ToWide(column.Title);
        LVCOLUMNW item{};
        item.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        item.fmt = LVCFMT_CENTER;
        item.cx = ScaledWidth(list, column.WidthPx);
        item.pszText = title.data();
        item.iSubItem = index;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item));
        ++index;
    }
}

void QuenlorWindow::DeleteAllRows(int id) {
    std::erase_if(looks_, [id](const auto& entry) { return std::get<0>(entry.first) == id; });
    SendMessageW(Control(id), LVM_DELETEALLITEMS, 0, 0);
}

void QuenlorWindow::InsertRow(int id, int index, const std::string& firstColumnText) {
    std::wstring text = Utf8ToWide(firstColumnText);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = text.data();
    SendMessageW(Control(id), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void QuenlorWindow::SetCellText(int id, int row, int column, const std::string& text) {
    ForgetLook(id, row, column);
    std::wstring wide = Utf8ToWide(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = wide.data();
    SendMessageW(Control(id), LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
}

std::string QuenlorWindow::GetCellText(int id, int row, int column) {
    if (row < 0 || row >= RowCount(id)) {
        return {};
    }
    // The control copies at most the buffer's size; a text that fills it may be longer,
    // so the buffer grows until the whole line fits (a serial list line has no limit).
    std::wstring buffer(1024, L'\0');
    for (;;) {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        const auto got = static_cast<std::size_t>(SendMessageW(Control(id), LVM_GETITEMTEXTW,
                                                               static_cast<WPARAM>(row),
                                                               reinterpret_cast<LPARAM>(&item)));
        if (got + 1 < buffer.size()) {
            buffer.resize(got);
            return WideToUtf8(buffer);
        }
        buffer.assign(buffer.size() * 2, L'\0');
    }
}

int QuenlorWindow::RowKeyAt(int id, int row) {
    const std::string number = GetCellText(id, row, 0);
    return number.empty() ? -1 : std::atoi(number.c_str());
}

int QuenlorWindow::RowCount(int id) {
    return static_cast<int>(SendMessageW(Control(id), LVM_GETITEMCOUNT, 0, 0));
}

std::vector<int> QuenlorWindow::SelectedRows(int id) {
    std::vector<int> rows;
    int row = -1;
    while ((row = static_cast<int>(SendMessageW(Control(id), LVM_GETNEXTITEM,
                                                static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
        rows.push_back(row);
    }
    return rows;
}

void QuenlorWindow::FitColumns(int id) {
    HWND list = Control(id);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    std::vector<int> widths(static_cast<std::size_t>(std::max(columns, 0)));
    std::vector<int> least(widths.size());
    for (int column = 0; column < columns; ++column) {
        // The wider of the title and the widest cell; the last column also fills the rest.
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                     LVSCW_AUTOSIZE_USEHEADER);
        const auto c = static_cast<std::size_t>(column);
        widths[c] = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0));
        wchar_t title[64] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = title;
        item.cchTextMax = 64;
        SendMessageW(header, HDM_GETITEMW, c, reinterpret_cast<LPARAM>(&item));
        const int titleWidth = static_cast<int>(
            SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(title)));
        least[c] = std::min(widths[c], titleWidth + ScaledWidth(list, 16));
    }
    RECT client{};
    GetClientRect(list, &client);
    const int room = client.right;
    const auto total = [&](int level) {
        int sum = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            sum += std::max(least[c], std::min(widths[c], level));
        }
        return sum;
    };
    if (widths.empty() || total(room) <= room) {
        return;
    }
    // Every column in sight rather than the last ones scrolled out sideways: the widest are
    // narrowed to one width, none below its title (a row's 复制 still gives its whole text).
    int level = 0;
    for (int step = room; step > 0; step /= 2) {
        while (level + step <= room && total(level + step) <= room) {
            level += step;
        }
    }
    int used = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        int width = std::max(least[c], std::min(widths[c], level));
        if (c + 1 == widths.size()) {
            width = std::max(width, room - used);
        }
        used += width;
        SendMessageW(list, LVM_SETCOLUMNWIDTH, c, width);
    }
}

void QuenlorWindow::SetProgressRange(int id, int minimum, int maximum) {
    const auto word = [](int n) { return static_cast<WORD>(std::clamp(n, 0, 0xFFFF)); };
    SendMessageW(Control(id), PBM_SETRANGE, 0, MAKELPARAM(word(minimum), word(maximum)));
}

void QuenlorWindow::SetProgressStep(int id, int step) {
    SendMessageW(Control(id), PBM_SETSTEP, static_cast<WPARAM>(step), 0);
}

void QuenlorWindow::StepProgress(int id) {
    SendMessageW(Control(id), PBM_STEPIT, 0, 0);
}

void QuenlorWindow::SetProgressPos(int id, int position) {
    SendMessageW(Control(id), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void QuenlorWindow::ShowMessage(const std::string& text, MessageKind kind) {
    if (messageHandler_) {
        messageHandler_(text, kind);
        return;
    }
    if (hwnd_ == nullptr) {
        return;  // the window is gone: a box of its own would outlive it
    }
    UINT icon = 0;
    if (kind == MessageKind::Stop) {
        icon = MB_ICONSTOP;
    } else if (kind == MessageKind::Warning) {
        icon = MB_ICONWARNING;
    }
    TitledMessageBox(hwnd_, Utf8ToWide(text), title_, MB_OK | icon, Control(kIdSerialField));
}

bool QuenlorWindow::AskYesNo(const std::string& text) {
    if (questionHandler_) {
        return questionHandler_(text);
    }
    if (hwnd_ == nullptr) {
        return false;
    }
    // No is the default button: Enter alone must not burn a serial twice.
    return TitledMessageBox(hwnd_, Utf8ToWide(text), title_,
                            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                            Control(kIdSerialField)) == IDYES;
}

void QuenlorWindow::SelectRow(int id, int row) {
    HWND list = Control(id);
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    LVITEMW one{};
    one.state = LVIS_SELECTED | LVIS_FOCUSED;
    one.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&one));
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void QuenlorWindow::SetBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    if (busy) {
        // Input is taken away control by control, so the window itself still repaints,
        // moves and closes.
        focusBeforeBusy_ = GetFocus();
        for (HWND child = GetWindow(hwnd_, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            // The serial field stays open: a label scanned meanwhile is the next box's serial.
            if (child != Control(kIdSerialField) && IsWindowEnabled(child)) {
                EnableWindow(child, FALSE);
                disabledWhileBusy_.push_back(child);
            }
        }
        SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(kIdSerialField)), TRUE);
        SetWindowTextW(hwnd_, (title_ + L" - 正在烧写...").c_str());
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    } else {
        for (HWND child : disabledWhileBusy_) {
            EnableWindow(child, TRUE);
        }
        disabledWhileBusy_.clear();
        SetWindowTextW(hwnd_, title_.c_str());
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        if (focusBeforeBusy_ != nullptr && IsChild(hwnd_, focusBeforeBusy_)) {
            SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focusBeforeBusy_), TRUE);
        }
        focusBeforeBusy_ = nullptr;
    }
}

void QuenlorWindow::CloseWindow() {
    // Posted rather than closed here: the controller asks from inside a queued task.
    if (hwnd_ != nullptr) {
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    }
}

}  // namespace quenlor::ui::win32
