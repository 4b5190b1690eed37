#pragma once
// The end of every program that prints: what it printed must have reached standard output, or
// a script that saved it (into a full disk, say) would believe it saved. Header only, so the
// echo helper and the simulator take it without a library.
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quenlor {

// Flushes and closes standard output and returns `exitCode` when all went out. A failed write
// or close is one line on standard error ("PROGRAM: 写入标准输出失败: REASON") and turns a
// success into 1; a failure keeps its own code, which says more. A reader that went away
// (EPIPE) is no fault of this program: nothing is said and the code stays.
inline int FinishStandardOutput(const char* program, int exitCode) {
    const bool failedBefore = std::ferror(stdout) != 0;
    errno = 0;
    // A failed write leaves its bytes in the buffer: the flush tries them again and so learns
    // the reason, which the earlier failure did not keep.
    const bool flushed = std::fflush(stdout) == 0;
    int reason = errno;
    const bool closed = std::fclose(stdout) == 0;
    if (reason == 0) {
        reason = errno;
    }
    // Nothing to write into an already closed descriptor is no failure (as coreutils hold).
    const bool closedBeforeUnused = !failedBefore && flushed && reason == EBADF;
    if ((!failedBefore && flushed && closed) || closedBeforeUnused || reason == EPIPE) {
        return exitCode;
    }
    std::fprintf(stderr, "%s: 写入标准输出失败: %s\n", program,
                 reason != 0 ? std::strerror(reason) : "I/O error");
    return exitCode == 0 ? 1 : exitCode;
}

}  // namespace quenlor
