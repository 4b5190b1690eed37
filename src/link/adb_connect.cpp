#include "link/adb_connect.h"

#include "link/adb_verdict.h"

namespace quenlor {
namespace {

// Short, so a burn never waits on a box that is not there; the dialog's probe time-out
// is deliberately not used.
constexpr int kPortProbeMs = 30;

std::string RefusalReason(const CommandResult& result) {
    if (result.Ended) {
        return "已中止";
    }
    if (result.TimedOut) {
        return "adb 无响应";
    }
    const std::string last = LastLine(result.Output);
    return last.empty() ? "adb 没有输出" : last;
}

}  // namespace

AdbConnectOutcome AdbConnect(const std::string& address, int port, CommandRunner& runner,
                             Prober& prober, std::string* reason) {
    if (!prober.ProbeTcpPort(address, port, kPortProbeMs)) {
        if (reason != nullptr) {
            *reason = "端口 " + std::to_string(port) + " 无响应";
        }
        return AdbConnectOutcome::PortClosed;
    }
    const std::string endpoint = address + ":" + std::to_string(port);
    // adb gives up on a box that never completes the handshake by itself; the runner's
    // default limit only stands behind it.
    const CommandResult result = runner.Run("adb connect " + endpoint);
    if (!result.Started && !result.Ended) {
        return AdbConnectOutcome::AdbNotStarted;
    }
    if (AdbSaysConnected(result.Output, endpoint)) {
        return AdbConnectOutcome::Connected;
    }
    if (reason != nullptr) {
        *reason = RefusalReason(result);
    }
    return AdbConnectOutcome::Refused;
}

}  // namespace quenlor
