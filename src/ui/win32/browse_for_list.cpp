// The browse button of the path field 1023: the system's file-open dialog; the chosen path
// goes into the field and its list is loaded.
#include <windows.h>

#include <commdlg.h>

#include <string>

#include "ui/dialog_handlers.h"
#include "ui/win32/quenlor_window.h"
#include "ui/win32/wide_text.h"

namespace quenlor::ui::win32 {
namespace {

// Room for long paths; the field's text longer than this is not offered as the initial name.
constexpr std::size_t kPathBufferChars = 32768;

// The operator's language, as every other word of the window.
constexpr wchar_t kFilter[] = L"文本文件 (*.txt)\0*.txt\0所有文件 (*.*)\0*.*\0";

bool AskForPath(HWND owner, const std::wstring& initial, std::wstring& chosen) {
    std::wstring buffer(kPathBufferChars, L'\0');
    if (initial.size() < kPathBufferChars) {
        buffer.replace(0, initial.size(), initial);
    }
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrDefExt = nullptr;
    // Without OFN_NOCHANGEDIR the dialog moves the process into the list's folder.
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
    if (GetOpenFileNameW(&dialog) == FALSE) {
        return false;
    }
    chosen.assign(buffer.c_str());
    return true;
}

}  // namespace

void QuenlorWindow::BrowseForList() {
    HWND path = Control(kIdImportPath);
    const int length = GetWindowTextLengthW(path);
    std::wstring current(static_cast<std::size_t>(length) + 1, L'\0');
    current.resize(static_cast<std::size_t>(GetWindowTextW(path, current.data(), length + 1)));

    std::wstring chosen;
    if (!AskForPath(hwnd_, current, chosen)) {
        // A half-typed path the dialog cannot take as a file name must not keep the
        // operator from browsing at all.
        if (CommDlgExtendedError() != FNERR_INVALIDFILENAME || !AskForPath(hwnd_, {}, chosen)) {
            return;
        }
    }
    controller_->OnSerialListChosen(WideToUtf8(chosen));
}

}  // namespace quenlor::ui::win32
