/*
 * Locks a file with flock for the lifetime of one object and reads, appends to or empties it
 * through the locked descriptor. The constructor reports failure through Locked() and Failure(),
 * so Locked() must be checked before the other calls. The lock belongs to the open file
 * description, so two objects in one process exclude each other as two processes do.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "settings/locked_file.h"

namespace quenlor {

LockedFile::LockedFile(const std::string& path, Mode mode) : path_(path) {
    const bool exclusive = mode == Mode::Exclusive;
    // Not blocking at the open: a FIFO put at the path would otherwise wait for a writer.
    const int fd =
        ::open(path.c_str(),
               (exclusive ? O_RDWR | O_APPEND : O_RDONLY) | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        Fail("cannot open");
        return;
    }
    // Stored before the checks, so the destructor closes the descriptor even when the file is
    // refused or the lock fails.
    handle_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        failure_ = "not a regular file: " + path_;
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    while (::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            Fail("cannot lock");
            return;
        }
    }
    locked_ = true;
}

LockedFile::~LockedFile() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));  // the lock goes with its descriptor
    }
}

bool LockedFile::Fail(const std::string& what) {
    // Reads errno, so it must directly follow the failed call; the false it returns lets a method
    // end with it.
    failure_ = what + " " + path_ + ": " + std::strerror(errno);
    return false;
}

bool LockedFile::ReadAll(std::string& bytes) {
    const int fd = static_cast<int>(handle_);
    bytes.clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        // pread takes its own offset, so each ReadAll starts at byte 0 whatever was read before.
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail("cannot read");
        }
        if (n == 0) {
            return true;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

bool LockedFile::Truncate() {
    const int fd = static_cast<int>(handle_);
    if (::ftruncate(fd, 0) != 0) {
        return Fail("cannot empty");
    }
    return ::fsync(fd) == 0 || Fail("cannot flush");
}

bool LockedFile::Append(const std::string& bytes) {
    const int fd = static_cast<int>(handle_);
    if (!detail::WriteAll(handle_, bytes)) {
        return Fail("cannot write");
    }
    return ::fdatasync(fd) == 0 || Fail("cannot flush");
}

bool detail::WriteAll(std::intptr_t handle, const std::string& bytes) {
    // One write may take fewer bytes than asked: if 6 of 10 go, the next starts at byte 6 with 4
    // left. Empty input succeeds without a write.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(static_cast<int>(handle), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace quenlor
