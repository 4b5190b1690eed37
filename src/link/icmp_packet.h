#pragma once
// The ICMP echo request every platform's probe sends and how a packet that comes back is read.
// Pure.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quenlor {

inline constexpr size_t kEchoRequestSize = 40;
inline constexpr uint8_t kIcmpEchoReply = 0;
inline constexpr uint8_t kIcmpEchoRequest = 8;
// How many packets an echo reads before it gives up on its answer: others' replies and our own
// request (seen by a raw socket when the address is this machine) come first.
inline constexpr int kReceiveAttempts = 4;

// RFC 1071 over the bytes read as big-endian 16-bit words (an odd last byte padded with
// zero); stored big-endian it is the checksum the wire needs on any host.
uint16_t InternetChecksum(const uint8_t* data, size_t size);

// Type 8, code 0, the identifier's low byte first, sequence 0, 32 letters "a".."w","a".."i".
std::array<uint8_t, kEchoRequestSize> BuildEchoRequest(uint16_t identifier);

// The ICMP message inside a received packet: after the IPv4 header (its length from the
// low four bits of the first byte, times four) when the socket delivers it, else at the
// start. Empty when the packet is too short to hold the header and the type byte.
std::optional<std::span<const uint8_t>> IcmpMessage(std::span<const uint8_t> packet,
                                                    bool withIpHeader);

// The identifier of an echo message as BuildEchoRequest writes it, when the message holds one.
std::optional<uint16_t> EchoIdentifier(std::span<const uint8_t> message);

enum class EchoVerdict { NotOurs, EchoReply, OtherReply };

// What a packet from the probed address says. An echo request is never an answer: a raw
// socket sees our own request too when the probed address is this machine. With an
// identifier, an echo reply carrying another one (another program's) is not ours either;
// any other ICMP message from the address, or a packet too short to read, is an answer
// that the address is not reachable by echo.
EchoVerdict JudgeEchoPacket(std::span<const uint8_t> packet, bool withIpHeader,
                            std::optional<uint16_t> requiredIdentifier);

}  // namespace quenlor
