#pragma once
// Whole-file reads and crash-safe whole-file replacement for the settings file.
#include <string>
#include <string_view>

namespace quenlor {

struct FileBytes {
    enum class State { Read, Missing, Unreadable };
    State Status = State::Missing;
    std::string Bytes;  // when Read
};

// The whole file. Missing means nothing is there to lose; Unreadable (a directory, no access,
// a read error) means something is there that a rewrite must not replace. Never creates
// anything.
FileBytes ReadWholeFile(const std::string& path);

// Writes the bytes to a new file beside `path` and renames it over `path`, so readers and a
// crash see either the old file or the new one, never a part. An existing file that we may not
// write stays untouched, as the profile API leaves a read-only file. False on any failure, with
// the old file intact and no temporary file left behind.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);

// The line end of a newly created text file on this platform.
std::string_view NativeLineEnd();

}  // namespace quenlor
