#include "link/adb_connect.h"

#include "link/adb_verdict.h"
#include "link/link_texts.h"

namespace quenlor {
namespace {

// Short, so a burn never waits on a box that is not there; the dialog's probe time-out
// is deliberately not used.
constexpr int kPortProbeMs = 30;

struct ConnectRefusal {
    std::string Reason;
    AdbFault Fault = AdbFault::None;
};

ConnectRefusal RefusalOf(const CommandResult& result) {
    if (result.Ended) {
        return {kMsgCallEnded, AdbFault::Stopped};
    }
    if (result.TimedOut) {
        return {kMsgAdbNoAnswer, AdbFault::NoAnswer};
    }
    const std::string last = LastLine(result.Output);
    return last.empty() ? ConnectRefusal{kMsgAdbSilent, AdbFault::None}
                        : ConnectRefusal{last, FaultOf(last)};
}

}  // namespace

AdbConnectOutcome AdbConnect(const std::string& address, int port, CommandRunner& runner,
                             Prober& prober, std::string* reason, AdbFault* fault) {
    if (!prober.ProbeTcpPort(address, port, kPortProbeMs)) {
        if (reason != nullptr) {
            *reason = "端口 " + std::to_string(port) + " 无响应";
        }
        if (fault != nullptr) {
            *fault = AdbFault::None;  // no words: nothing answered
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
    ConnectRefusal refusal = RefusalOf(result);
    if (reason != nullptr) {
        *reason = std::move(refusal.Reason);
    }
    if (fault != nullptr) {
        *fault = refusal.Fault;
    }
    return AdbConnectOutcome::Refused;
}

}  // namespace quenlor
