/*
 * Asks the system for the machine's host name and for the login name of the process's real user,
 * each returned as a copy, or empty when the lookup fails.
 */
#include <pwd.h>
#include <unistd.h>

#include <array>

#include "ledger/host_name.h"

namespace quenlor::ledger {

std::string HostName() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

std::string LoginName() {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_name == nullptr) {
        return {};
    }
    return found->pw_name;
}

}  // namespace quenlor::ledger
