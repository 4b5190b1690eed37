#include "link/echo_round.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "link/icmp_packet.h"
#include "link/probe_text.h"

namespace quenlor {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

void RunEchoRound(EchoRoundSocket& socket, uint16_t identifier,
                  const std::vector<std::string>& addresses, int timeoutMs,
                  std::vector<bool>& answers, std::vector<bool>& heard) {
    std::map<std::string, std::vector<size_t>> waiting;  // sender text -> entries
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (ProbeTarget(addresses[i])) {
            waiting[addresses[i]].push_back(i);
        }
    }
    // A raw socket sees every ICMP packet of the machine: only replies carrying our
    // identifier count. A datagram socket gets only the replies to its own requests.
    const std::optional<uint16_t> required =
        socket.WithIpHeader() ? std::optional<uint16_t>(identifier) : std::nullopt;
    // Takes whatever has arrived without waiting. Reading between sends keeps the receive
    // queue short, so early replies are not dropped while later requests go out.
    const auto drain = [&] {
        while (!waiting.empty()) {
            const auto received = socket.TakeArrived();
            if (!received) {
                return;
            }
            const auto found = waiting.find(received->second);
            if (found == waiting.end()) {
                continue;
            }
            const EchoVerdict verdict =
                JudgeEchoPacket(received->first, socket.WithIpHeader(), required);
            if (verdict == EchoVerdict::NotOurs) {
                continue;
            }
            for (size_t i : found->second) {
                heard[i] = true;
                answers[i] = verdict == EchoVerdict::EchoReply;
            }
            waiting.erase(found);
        }
    };
    std::vector<uint32_t> targets;
    targets.reserve(waiting.size());
    for (const auto& entry : waiting) {
        targets.push_back(*ProbeTarget(entry.first));
    }
    for (uint32_t target : targets) {
        socket.SendEcho(target, identifier);
        drain();
    }
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long long>(std::max(timeoutMs, 1)) *
                                                 kReceiveAttempts);
    while (!waiting.empty()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        const int ready = socket.WaitForPacket(left.count());
        if (ready < 0) {
            break;
        }
        if (ready > 0) {
            drain();
        }
    }
}

}  // namespace quenlor
