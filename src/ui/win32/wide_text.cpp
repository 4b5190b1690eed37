/*
 * Converts strings between UTF-8 and UTF-16 in two passes: a call without a buffer returns the
 * length needed, then a second fills a string of that length.
 */
#include "ui/win32/wide_text.h"

#include <windows.h>

namespace quenlor::ui::win32 {

std::wstring Utf8ToWide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // Passing the size means no terminator is needed or counted: two bytes of "é" give one
    // wchar_t.
    const int wanted = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wanted), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wanted);
    return wide;
}

std::string WideToUtf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int wanted =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(wanted), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), wanted, nullptr, nullptr);
    return narrow;
}

}  // namespace quenlor::ui::win32
