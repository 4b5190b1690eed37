#include "ledger_locks.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quenlor::test {

bool LedgerLockedByThisProcess(const std::string& ledgerPath) {
    const std::string shm = ledgerPath + "-shm";
    // F_GETLK reports no conflict with the asking process's own locks: the question must come
    // from another process. The child only makes async-signal-safe calls.
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        const int fd = ::open(shm.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            ::_exit(2);
        }
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = 0;  // the whole file
        const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::_exit(locked ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quenlor::test
