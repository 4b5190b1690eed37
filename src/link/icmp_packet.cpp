/*
 * Builds the echo request and judges what comes back, working on bytes alone. A received packet is
 * first cut down to its ICMP message, then judged by type and, for an echo reply, by the
 * identifier stored in the byte order the builder uses.
 */
#include "link/icmp_packet.h"

namespace quenlor {

uint16_t InternetChecksum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    }
    if (size % 2 != 0) {
        sum += static_cast<uint32_t>(data[size - 1] << 8);
    }
    // Carries are folded back until none is left, since one fold can make another: 0x1FFFF becomes
    // 0x10000, then 1.
    while ((sum >> 16) != 0) {
        sum = (sum & 0xFFFFu) + (sum >> 16);
    }
    return static_cast<uint16_t>(~sum & 0xFFFFu);
}

std::array<uint8_t, kEchoRequestSize> BuildEchoRequest(uint16_t identifier) {
    std::array<uint8_t, kEchoRequestSize> packet{};
    packet[0] = kIcmpEchoRequest;
    packet[4] = static_cast<uint8_t>(identifier & 0xFFu);
    packet[5] = static_cast<uint8_t>(identifier >> 8);
    for (size_t i = 0; i < 32; ++i) {
        packet[8 + i] = static_cast<uint8_t>('a' + i % 23);
    }
    // Must come after every other byte is set and while bytes 2 and 3 are still zero, because the
    // sum covers the whole packet.
    const uint16_t checksum = InternetChecksum(packet.data(), packet.size());
    packet[2] = static_cast<uint8_t>(checksum >> 8);
    packet[3] = static_cast<uint8_t>(checksum & 0xFFu);
    return packet;
}

std::optional<std::span<const uint8_t>> IcmpMessage(std::span<const uint8_t> packet,
                                                    bool withIpHeader) {
    size_t headerLength = 0;
    if (withIpHeader) {
        if (packet.empty()) {
            return std::nullopt;
        }
        // A first byte of 0x45 gives 5 * 4 = 20, so the packet then needs at least 21 bytes.
        headerLength = static_cast<size_t>(packet[0] & 0x0Fu) * 4;
    }
    if (packet.size() < headerLength + 1) {
        return std::nullopt;
    }
    return packet.subspan(headerLength);
}

std::optional<uint16_t> EchoIdentifier(std::span<const uint8_t> message) {
    if (message.size() < 6) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(message[4] | message[5] << 8);
}

EchoVerdict JudgeEchoPacket(std::span<const uint8_t> packet, bool withIpHeader,
                            std::optional<uint16_t> requiredIdentifier) {
    const auto message = IcmpMessage(packet, withIpHeader);
    if (!message) {
        return EchoVerdict::OtherReply;
    }
    const uint8_t type = (*message)[0];
    if (type == kIcmpEchoRequest) {
        return EchoVerdict::NotOurs;
    }
    // A reply too short to hold an identifier compares as empty, which differs from the required
    // one, so it is not ours. Without a required identifier this check is skipped.
    if (type == kIcmpEchoReply && requiredIdentifier &&
        EchoIdentifier(*message) != requiredIdentifier) {
        return EchoVerdict::NotOurs;
    }
    return type == kIcmpEchoReply ? EchoVerdict::EchoReply : EchoVerdict::OtherReply;
}

}  // namespace quenlor
