#pragma once
#include <string>

#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor {

enum class AdbConnectOutcome {
    Connected,
    PortClosed,     // the 30 ms port probe failed; adb was not run
    Refused,        // adb printed "unable to connect"
    AdbNotStarted,  // the adb client could not be started at all
};

// Probes the port for 30 ms, then runs "adb connect %s:%d". An adb that started and
// printed nothing counts as connected; one that could not be started does not.
AdbConnectOutcome AdbConnectEx(const std::string& address, int port, CommandRunner& runner,
                               Prober& prober);

bool AdbConnect(const std::string& address, int port, CommandRunner& runner, Prober& prober);
bool AdbConnect(const std::string& address, int port);

}  // namespace quenlor
