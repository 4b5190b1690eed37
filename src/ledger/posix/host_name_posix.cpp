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

}  // namespace quenlor::ledger
