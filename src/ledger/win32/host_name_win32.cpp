/*
 * Asks Windows for the names of this computer and of the logged-in user; either comes back empty
 * when the call fails.
 */
#include <windows.h>

#include <array>

#include "ledger/host_name.h"

namespace quenlor::ledger {

std::string HostName() {
    std::array<char, MAX_COMPUTERNAME_LENGTH + 1> name{};
    DWORD size = static_cast<DWORD>(name.size());
    if (!GetComputerNameA(name.data(), &size)) {
        return {};
    }
    // On success the size leaves out the terminating null, unlike the one from GetUserNameW.
    return std::string(name.data(), size);
}

std::string LoginName() {
    std::array<wchar_t, 257> name{};  // UNLEN + 1
    DWORD size = static_cast<DWORD>(name.size());
    if (!GetUserNameW(name.data(), &size) || size <= 1) {
        return {};
    }
    // The count includes the terminating null; the records are UTF-8.
    const int wide = static_cast<int>(size - 1);
    // The first call only measures: one wide character may need several bytes, as "é" takes two.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, name.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        WideCharToMultiByte(CP_UTF8, 0, name.data(), wide, text.data(), bytes, nullptr, nullptr);
    }
    return text;
}

}  // namespace quenlor::ledger
