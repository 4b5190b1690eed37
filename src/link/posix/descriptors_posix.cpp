/*
 * Raises only the soft limit, which needs no privilege, and recognises EMFILE (this process's
 * limit) and ENFILE (the system's) as shortages.
 */
#include <sys/resource.h>

#include <cerrno>

#include "link/descriptors.h"

namespace quenlor {

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

bool IsDescriptorShortage(int error) {
    return error == EMFILE || error == ENFILE;
}

}  // namespace quenlor
