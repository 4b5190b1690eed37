/*
 * Reads the time from the stamp that a small write leaves on the companion file, so the answer
 * comes from whichever host keeps that file.
 */
#include <windows.h>

#include "ledger/ledger.h"
#include "ledger/store_clock.h"

namespace quenlor::ledger {

long long StoreSeconds(const std::string& ledgerPath) {
    const std::string path = ledgerPath + ".clock";
    // OPEN_ALWAYS creates the companion on first use, and the share flags let several benches hold
    // it open at once.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE | GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw LedgerError("cannot touch " + path + ": error " + std::to_string(GetLastError()));
    }
    // A write lets the file's host stamp its last-write time with its own clock.
    DWORD written = 0;
    FILETIME stamp{};
    const bool ok = WriteFile(file, "t", 1, &written, nullptr) && FlushFileBuffers(file) &&
                    GetFileTime(file, nullptr, nullptr, &stamp);
    // Saved before CloseHandle, which may overwrite it.
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) {
        throw LedgerError("cannot touch " + path + ": error " + std::to_string(error));
    }
    ULARGE_INTEGER ticks;
    // The two halves join into one 64-bit count: 116444736000000000 ticks make 11644473600
    // seconds, which gives 0.
    ticks.LowPart = stamp.dwLowDateTime;
    ticks.HighPart = stamp.dwHighDateTime;
    // 100 ns ticks since 1601 to seconds since 1970.
    return static_cast<long long>(ticks.QuadPart / 10000000ULL) - 11644473600LL;
}

}  // namespace quenlor::ledger
