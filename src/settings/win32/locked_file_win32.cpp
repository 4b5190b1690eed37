/*
 * Holds one file open and locked from construction to destruction, with reading, emptying and
 * appending done through that same handle. The constructor opens, checks the file type and then
 * locks; locked_ becomes true only when all three succeed. Failures leave their text in failure_
 * instead of throwing.
 */
#include <windows.h>

#include "settings/locked_file.h"

namespace quenlor {

namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

LockedFile::LockedFile(const std::string& path, Mode mode) : path_(path) {
    const bool exclusive = mode == Mode::Exclusive;
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end of the file.
    const HANDLE file = CreateFileA(
        path.c_str(), GENERIC_READ | (exclusive ? FILE_APPEND_DATA | FILE_WRITE_DATA : 0),
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Fail("cannot open");
        return;
    }
    // Stored before the checks below, so the destructor closes the handle even when the file is
    // refused or the lock fails.
    handle_ = reinterpret_cast<std::intptr_t>(file);
    // A device (NUL, CON, COM1) or a pipe is no file to keep.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        failure_ = "not a regular file: " + path_;
        return;
    }
    // Offset zero with both length halves at MAXDWORD covers the whole file, including bytes
    // appended later. Without LOCKFILE_FAIL_IMMEDIATELY the call waits until other holders let go.
    OVERLAPPED whole{};
    if (!LockFileEx(file, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD, MAXDWORD, &whole)) {
        Fail("cannot lock");
        return;
    }
    locked_ = true;
}

LockedFile::~LockedFile() {
    if (handle_ == -1) {
        return;
    }
    if (locked_) {
        OVERLAPPED whole{};
        UnlockFileEx(AsHandle(handle_), 0, MAXDWORD, MAXDWORD, &whole);
    }
    CloseHandle(AsHandle(handle_));
}

// Call it directly after the failed Windows call, since another call in between may replace the
// error number. The constant false lets callers write "return Fail(...)" or "|| Fail(...)".
bool LockedFile::Fail(const std::string& what) {
    failure_ = what + " " + path_ + " (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
}

// Starts from the beginning whatever was read or written before. On a read error, bytes keeps what
// had arrived.
bool LockedFile::ReadAll(std::string& bytes) {
    bytes.clear();
    LARGE_INTEGER start{};
    SetFilePointerEx(AsHandle(handle_), start, nullptr, FILE_BEGIN);
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle_), buffer, sizeof buffer, &got, nullptr)) {
            return Fail("cannot read");
        }
        if (got == 0) {
            return true;
        }
        bytes.append(buffer, got);
    }
}

bool LockedFile::Truncate() {
    LARGE_INTEGER start{};
    // SetEndOfFile cuts at the file pointer, so the move to the start has to come first.
    if (!SetFilePointerEx(AsHandle(handle_), start, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(AsHandle(handle_))) {
        return Fail("cannot empty");
    }
    return FlushFileBuffers(AsHandle(handle_)) || Fail("cannot flush");
}

bool LockedFile::Append(const std::string& bytes) {
    // Write access (for Truncate) lets writes land at the file pointer: move it to the end.
    LARGE_INTEGER none{};
    if (!SetFilePointerEx(AsHandle(handle_), none, nullptr, FILE_END) ||
        !detail::WriteAll(handle_, bytes)) {
        return Fail("cannot write");
    }
    return FlushFileBuffers(AsHandle(handle_)) || Fail("cannot flush");
}

// WriteFile counts in a DWORD and may write less than asked, so the loop asks for at most 1 GiB
// and advances by what was written. A write of zero bytes counts as failure, otherwise the loop
// could spin forever.
bool detail::WriteAll(std::intptr_t handle, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t chunk = bytes.size() - done;
        const DWORD ask = chunk > 0x40000000u ? 0x40000000u : static_cast<DWORD>(chunk);
        DWORD wrote = 0;
        if (!WriteFile(AsHandle(handle), bytes.data() + done, ask, &wrote, nullptr) || wrote == 0) {
            return false;
        }
        done += wrote;
    }
    return true;
}

}  // namespace quenlor
