#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ledger/ledger.h"
#include "ledger/store_clock.h"

namespace quenlor::ledger {

long long StoreSeconds(const std::string& ledgerPath) {
    const std::string path = ledgerPath + ".clock";
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        throw LedgerError("cannot touch " + path + ": " + std::strerror(errno));
    }
    struct stat info {};
    // A null time asks the file's host for its own now (NFS sets it on the server).
    const bool ok = ::futimens(fd, nullptr) == 0 && ::fstat(fd, &info) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok) {
        throw LedgerError("cannot touch " + path + ": " + std::strerror(error));
    }
    return static_cast<long long>(info.st_mtim.tv_sec);
}

}  // namespace quenlor::ledger
