#pragma once
#include <string>

#include "link/adb_verdict.h"
#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor {

enum class AdbConnectOutcome {
    Connected,
    PortClosed,     // the 30 ms port probe failed; adb was not run
    Refused,        // adb did not say it is connected to this address and port
    AdbNotStarted,  // the adb client could not be started at all
};

// Probes the port for 30 ms, then runs "adb connect %s:%d". Connected only when adb says
// "connected to" or "already connected to" that very address and port. When refused,
// `reason` (if given) gets adb's own last line, or why there is none, and `fault` (if given)
// what that says went wrong.
AdbConnectOutcome AdbConnect(const std::string& address, int port,
                             CommandRunner& runner = SystemRunner(),
                             Prober& prober = SystemProbes(), std::string* reason = nullptr,
                             AdbFault* fault = nullptr);

}  // namespace quenlor
