/*
 * Reads files with a size limit and edits them so that a reader finds either the old contents or
 * the new ones. EditFileLocked ties the parts together: take the lock, clear leftovers, read, let
 * the callback compute new bytes, then swap them in through a temporary file. ReadWholeFile takes
 * no lock and can also be used alone; it reports its outcome as a state, with an errno value where
 * one applies.
 */
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "settings/locked_file.h"
#include "settings/profile_file.h"

namespace quenlor {

namespace {

// Sole owner of a handle; copying is deleted because two owners would close it twice.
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
    // Clears h_ first, so the destructor does not close the handle again, and reports the result,
    // which the destructor cannot.
    bool Close() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }

  private:
    HANDLE h_;
};

// The C library's number for the causes a file error box names.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        // A file held by another process is reported like one without permission.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        default:
            return EIO;
    }
}

// Keeps the separator, so the result can be put straight before a file name: "a\b.ini" gives "a\",
// and a bare "b.ini" gives an empty string.
std::string DirectoryPrefixOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Temporary files are named FILE.PID.N.tmp: those of processes that no longer run are
// leftovers of a writer killed between creating and renaming its file.
void RemoveLeftovers(const std::string& path) {
    // The search returns bare names, so the prefix is compared without the directory, which is put
    // back for the deletion.
    const std::string directory = DirectoryPrefixOf(path);
    const std::string prefix = path.substr(directory.size()) + ".";
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((path + ".*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::string name = found.cFileName;
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        // The 4 is the length of ".tmp". For "config.ini.1234.0.tmp" the prefix takes 11 of 21
        // characters, which leaves "1234.0".
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const auto dot = middle.find('.');
        // Accepts exactly two digit groups with one dot between: "1234.0" passes; ".0", "1234."
        // and "1.2.3" do not. At most nine digits of PID means the number fits a DWORD.
        if (dot == std::string::npos || dot == 0 || dot > 9 || dot + 1 == middle.size() ||
            middle.find_first_not_of("0123456789.") != std::string::npos ||
            middle.find('.', dot + 1) != std::string::npos) {
            continue;
        }
        const DWORD pid =
            static_cast<DWORD>(std::strtoul(middle.substr(0, dot).c_str(), nullptr, 10));
        if (pid == 0 || pid == GetCurrentProcessId()) {
            continue;
        }
        // A process that has ended can still be opened while someone holds a handle to it, hence
        // the zero wait: a timeout means it is running. If it cannot be opened, only
        // ERROR_INVALID_PARAMETER says that no such process exists.
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
        if (process != nullptr) {
            const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
            CloseHandle(process);
            if (running) {
                continue;
            }
        } else if (GetLastError() != ERROR_INVALID_PARAMETER) {
            continue;  // there, but not ours to look at
        }
        DeleteFileA((directory + name).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Writes the new contents to a temporary file beside path and renames it over path. Read-only
// files and directories are refused before anything is created.
bool Replace(const std::string& path, const std::string& bytes) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return false;
    }
    // Shared by all calls in this process, so together with the PID each call gets its own
    // temporary name, even from several threads.
    static std::atomic<unsigned> counter{0};
    const std::string temp = path + "." + std::to_string(GetCurrentProcessId()) + "." +
                             std::to_string(counter.fetch_add(1)) + ".tmp";
    FileHandle file(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The order matters: the data is flushed before the rename makes it visible, and the handle is
    // closed because it was opened without sharing, which would block the rename.
    const bool written = detail::WriteAll(reinterpret_cast<std::intptr_t>(file.Get()), bytes) &&
                         FlushFileBuffers(file.Get()) != 0 && file.Close();
    if (!written || !MoveFileExA(temp.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

FileBytes ReadWholeFile(const std::string& path, std::size_t limit) {
    using State = FileBytes::State;
    if (path.empty()) {
        return {State::Missing, {}, ENOENT};
    }
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // ERROR_INVALID_NAME also maps to ENOENT but counts as Unreadable here, so EditFileLocked
        // does not try to create such a file.
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return {missing ? State::Missing : State::Unreadable, {}, ErrnoOf(error)};
    }
    // A device (NUL, CON, COM1) or a pipe is no settings file or serial list.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return {State::NotRegular, {}, 0};
    }
    LARGE_INTEGER size{};
    // An early exit only: the file may grow afterwards, so the loop checks the limit again. A file
    // of exactly limit bytes is accepted.
    if (GetFileSizeEx(file.Get(), &size) &&
        static_cast<unsigned long long>(size.QuadPart) > limit) {
        return {State::TooLarge, {}, 0};
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        // Leaves room for one byte past the limit to tell a full file from one too large. With
        // limit 100 and 100 bytes read, room is 1: getting nothing means Read, getting a byte
        // means TooLarge. It cannot reach 0, which would look like the end of the file.
        const std::size_t room = limit + 1 - bytes.size();
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer,
                      static_cast<DWORD>(room < sizeof buffer ? room : sizeof buffer), &got,
                      nullptr)) {
            return {State::ReadError, std::move(bytes), ErrnoOf(GetLastError())};
        }
        if (got == 0) {
            return {State::Read, std::move(bytes), 0};
        }
        bytes.append(buffer, got);
        if (bytes.size() > limit) {
            return {State::TooLarge, {}, 0};
        }
    }
}

FileEdit EditFileLocked(const std::string& path, std::size_t limit,
                        const std::function<std::optional<std::string>(const std::string&)>& edit) {
    FileEdit result;
    // The lock is on a separate file because Replace puts a new file at path; a lock on path
    // itself would stay with the old one.
    const LockedFile lock(path + ".lock", LockedFile::Mode::Exclusive);
    if (!lock.Locked()) {
        result.Read = FileBytes::State::Unreadable;
        return result;
    }
    RemoveLeftovers(path);
    const FileBytes old = ReadWholeFile(path, limit);
    result.Read = old.Status;
    // Other states stop here: their Bytes are empty or partial, and an edit based on them would
    // overwrite contents that were not fully read. A missing file goes to the callback as an empty
    // string and may be created.
    if (old.Status == FileBytes::State::Read || old.Status == FileBytes::State::Missing) {
        const auto updated = edit(old.Bytes);
        result.Stored = updated && Replace(path, *updated);
    }
    return result;
}

std::string_view NativeLineEnd() {
    return "\r\n";
}

}  // namespace quenlor
