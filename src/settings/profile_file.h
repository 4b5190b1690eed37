#pragma once
// Whole-file reads with a cap, and a locked, crash-safe read-edit-replace, for config.ini and
// the serial lists: whatever lies at a path (a FIFO, a device, an endless or huge file) is
// never waited on and never read past the cap.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quenlor {

// Far above any honest file: config.ini holds eight short keys, a serial list one line per box.
inline constexpr std::size_t kSettingsFileLimit = std::size_t{4} << 20;
inline constexpr std::size_t kSerialListLimit = std::size_t{64} << 20;

struct FileBytes {
    enum class State {
        Read,
        Missing,     // nothing there to lose
        Unreadable,  // could not be opened (no access, a folder): must not be replaced
        ReadError,   // opened, then a read failed: Bytes holds what came before
        NotRegular,  // a FIFO, a device, a socket: not opened for reading, never waited on
        TooLarge,    // more than the cap
    };
    State Status = State::Missing;
    std::string Bytes;
    int Error = 0;  // the errno value, for Missing, Unreadable and ReadError
};

// The whole file when it is a regular file of at most `limit` bytes. The open never blocks;
// a symbolic link is followed. Never creates anything.
FileBytes ReadWholeFile(const std::string& path, std::size_t limit);

// The operator's line for a file refused for its kind or size ("文件过大: …"), else empty.
std::string RefusedFileText(const std::string& path, FileBytes::State state, std::size_t limit);

struct FileEdit {
    bool Stored = false;
    FileBytes::State Read = FileBytes::State::Missing;  // what the read before the edit found
};

// Reads the file (as ReadWholeFile, Missing giving empty bytes), lets `edit` make the new
// bytes and puts them in place of the old ones, under an exclusive lock on `PATH.lock` beside
// the file, so writers in other processes and threads follow one another and none loses
// another's change. The new bytes go to a temporary file beside it that is renamed over it, so
// readers and a crash see either the old file or the new one. A symbolic link (also a broken
// one) is written through: the file it points to is replaced, the link stays. Temporary files
// left by writers that died are removed. Nothing is written when the file is not Read or
// Missing, when `edit` gives nothing, or when the existing file may not be written (as the
// profile API leaves a read-only file).
FileEdit EditFileLocked(const std::string& path, std::size_t limit,
                        const std::function<std::optional<std::string>(const std::string&)>& edit);

// The line end of a newly created text file on this platform.
std::string_view NativeLineEnd();

}  // namespace quenlor
