#pragma once
// The echo round's driver, the same on every platform: one echo to each address from one
// socket, replies taken by sender. Each platform's ICMP socket supplies the primitives.
// Internal to src/link.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenlor {

class EchoRoundSocket {
  public:
    virtual ~EchoRoundSocket() = default;
    // Replies arrive behind an IPv4 header (a raw socket), else bare (a datagram socket).
    virtual bool WithIpHeader() const = 0;
    // A failed send shows as silence, like an address that does not answer.
    virtual void SendEcho(uint32_t address, uint16_t identifier) = 0;
    // A packet that has already arrived, with its sender's dotted text; empty when none has.
    virtual std::optional<std::pair<std::vector<uint8_t>, std::string>> TakeArrived() = 0;
    // Waits up to waitMs for a packet: above 0 one is there, 0 none yet (time-out or an
    // interrupted wait), below 0 the wait failed for good.
    virtual int WaitForPacket(long long waitMs) = 0;
};

// Sends one echo to each probeable address and takes replies for at most 4 x timeoutMs,
// until every address is heard. For each answered entry: heard set, answer true for an
// echo reply and false for any other ICMP message from it. Entries never heard keep both.
void RunEchoRound(EchoRoundSocket& socket, uint16_t identifier,
                  const std::vector<std::string>& addresses, int timeoutMs,
                  std::vector<bool>& answers, std::vector<bool>& heard);

enum class EchoAnswer;

#ifndef _WIN32
// One echo to each address from this process's own ICMP socket (opened() runs once it is
// open, before anything is sent); nothing when no socket can be opened. quenlor-echo's work.
std::optional<std::vector<EchoAnswer>> EchoFromOwnSocket(const std::vector<std::string>& addresses,
                                                         int timeoutMs,
                                                         const std::function<void()>& opened = {});

// The same through quenlor-echo, beside this program or in ../libexec/quenlor: nothing when
// it is not there, fails or answers out of form. At most kEchoMaxAddresses a run.
std::optional<std::vector<EchoAnswer>> AskEchoHelper(const std::vector<std::string>& addresses,
                                                     int timeoutMs);
// Whether the helper is there and may open its socket (asked once per process while it may).
bool EchoHelperPermitted();
#endif

}  // namespace quenlor
