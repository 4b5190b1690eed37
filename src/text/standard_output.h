#pragma once
// The end of every program that prints: what it printed must have reached standard output, or
// a script that saved it (into a full disk, say) would believe it saved. Header only, so the
// echo helper and the simulator take it without a library.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace quenlor {

// The reason of the last failed WriteStandardOutput: a large write goes past stdio's buffer,
// so the final flush has nothing left to try again and would not learn it.
inline int& StandardOutputError() {
    static int reason = 0;
    return reason;
}

// fwrite to standard output, keeping the reason of a failure for FinishStandardOutput.
inline void WriteStandardOutput(const char* data, std::size_t size) {
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) != size && errno != 0) {
        StandardOutputError() = errno;
    }
}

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
    if (reason == 0) {
        reason = StandardOutputError();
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
