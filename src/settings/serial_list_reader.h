#pragma once
// Reads an operator's serial list file: one serial per line. Shared by both windows and the
// command line, so they all list the same rows and show the same error text.
#include <string>
#include <vector>

namespace quenlor {

struct SerialListRead {
    // Non-empty lines in file order, byte for byte without the line end ("\n", or "\r\n"):
    // blanks and letter case stay. One UTF-8 byte-order mark at the start of the file (Windows
    // Notepad writes it) is not part of the first line. On a read error, the lines before it.
    std::vector<std::string> Lines;
    // Empty on success; else one line for a file-error box naming the file and the cause.
    std::string Error;
};

// Reads the file's bytes as they are, so every platform sees the same. A directory, a missing
// file, an empty path, a FIFO or device (never waited on) and a file past kSerialListLimit are
// errors; an empty file is not.
SerialListRead ReadSerialList(const std::string& path);

}  // namespace quenlor
