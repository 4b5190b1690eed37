#include "link/adb_connect.h"

namespace quenlor {
namespace {

// Short, so a burn never waits on a box that is not there; the dialog's probe time-out
// is deliberately not used.
constexpr int kPortProbeMs = 30;

}  // namespace

AdbConnectOutcome AdbConnectEx(const std::string& address, int port, CommandRunner& runner,
                               Prober& prober) {
    if (!prober.ProbeTcpPort(address, port, kPortProbeMs)) {
        return AdbConnectOutcome::PortClosed;
    }
    const CommandResult result = runner.Run("adb connect " + address + ":" + std::to_string(port));
    if (!result.Started) {
        return AdbConnectOutcome::AdbNotStarted;
    }
    if (result.Output.find("unable to connect") != std::string::npos) {
        return AdbConnectOutcome::Refused;
    }
    return AdbConnectOutcome::Connected;
}

bool AdbConnect(const std::string& address, int port, CommandRunner& runner, Prober& prober) {
    return AdbConnectEx(address, port, runner, prober) == AdbConnectOutcome::Connected;
}

bool AdbConnect(const std::string& address, int port) {
    return AdbConnect(address, port, SystemRunner(), SystemProbes());
}

}  // namespace quenlor
