/*
 * Reads whole files and replaces them on Windows through Win32 handles. A replacement is written
 * to a temporary file beside the target, flushed and closed, and only then moved over the old
 * name, so a failure before the move leaves the old content in place.
 */
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <utility>

#include "settings/profile_file.h"

namespace quenlor {

namespace {

// Sole owner of a handle: copying is disabled because two owners would close it twice.
class FileHandle {
  public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (h_ != INVALID_HANDLE_VALUE) {
            CloseHandle(h_);
        }
    }
    HANDLE Get() const { return h_; }
    // Forgets the handle before closing it, so the destructor does not close it again; the result
    // is returned because it decides whether the write counts.
    bool Close() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }

  private:
    HANDLE h_;
};

bool WriteAll(HANDLE h, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t chunk = bytes.size() - done;
        // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB.
        const DWORD ask = chunk > 0x40000000u ? 0x40000000u : static_cast<DWORD>(chunk);
        DWORD wrote = 0;
        // A write of zero bytes counts as failure, since the loop would otherwise never advance.
        if (!WriteFile(h, bytes.data() + done, ask, &wrote, nullptr) || wrote == 0) {
            return false;
        }
        done += wrote;
    }
    return true;
}

}  // namespace

FileBytes ReadWholeFile(const std::string& path) {
    using State = FileBytes::State;
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return {missing ? State::Missing : State::Unreadable, {}};
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            return {State::Unreadable, {}};
        }
        if (got == 0) {
            return {State::Read, std::move(bytes)};
        }
        bytes.append(buffer, got);
    }
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out first, or a file that does
    // not exist yet would look read-only.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return false;
    }
    static std::atomic<unsigned> counter{0};
    // The process id keeps processes apart and the counter keeps threads apart; staying beside the
    // target lets the move be a plain rename.
    const std::string temp = path + "." + std::to_string(GetCurrentProcessId()) + "." +
                             std::to_string(counter.fetch_add(1)) + ".tmp";
    FileHandle file(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The order matters: the file is opened without sharing, so it must be closed before it can be
    // moved.
    const bool written =
        WriteAll(file.Get(), bytes) && FlushFileBuffers(file.Get()) != 0 && file.Close();
    if (!written || !MoveFileExA(temp.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp.c_str());
        return false;
    }
    return true;
}

std::string_view NativeLineEnd() {
    return "\r\n";
}

}  // namespace quenlor
