/*
 * Checks the parts of a ping and port probe that need no network: which texts may be probed, the
 * fixed diagnostic lines, and the building and reading of ICMP packets. The packet tests follow
 * one path, from the checksum through the echo request and the search for the ICMP message behind
 * an IP header to the verdict on a received packet. Packets are built by hand as byte vectors, so
 * no test opens a socket or needs special rights.
 */
#include "link/probe_text.h"
#include "link/icmp_packet.h"
#include "link/ipv4_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenlor {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ProbeTarget, OnlyCanonicalDottedTextOtherThanBroadcast) {
    const struct {
        const char* text;
        std::optional<uint32_t> target;
    } cases[] = {
        {"127.0.0.1", 0x7F000001u},
        {"0.0.0.0", 0u},
        {"192.168.1.101", 0xC0A80165u},
        {"255.255.255.254", 0xFFFFFFFEu},
        {"255.255.255.255", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"127.0.0.01", std::nullopt},  // never equals a sender's dotted text
        {" 127.0.0.1", std::nullopt},
        {"127.0.0.1 ", std::nullopt},
        {"+1.2.3.4", std::nullopt},
        {"1..2.3", std::nullopt},
        {"0x7f.0.0.1", std::nullopt},
        {"1234.0.0.1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProbeTarget(c.text), c.target) << c.text;
        if (c.target) {
            EXPECT_EQ(FormatIpv4(*c.target), c.text);
        }
    }
}

// The texts are compared byte for byte, spelling and final newline included, so a change to any of
// them fails here.
TEST(DiagnosticLines, AreTheFixedTexts) {
    EXPECT_EQ(RetLine(-1), "ret=-1\n");
    EXPECT_EQ(PortSuccessLine("127.0.0.1", 5555), "127.0.0.1:5555 Sucess!\n");
    EXPECT_EQ(PortFailureLine("10.0.0.2", 30016), "10.0.0.2:30016 Faile!\n");
    EXPECT_EQ(PingTimeoutLine(), "\xE8\xAF\xB7\xE6\xB1\x82\xE8\xB6\x85\xE6\x97\xB6\xE3\x80\x82\n");
}

TEST(InternetChecksum, KnownValues) {
    // The first row adds up to 0x2DDF0; folding the carry gives 0xDDF0 + 2 = 0xDDF2, whose
    // complement is 0x220D. The lone byte 0x01 counts as 0x0100, which gives 0xFEFF. In the last
    // row 0xFFFF + 0x0002 = 0x10001 folds to 0x0002, hence 0xFFFD.
    const struct {
        Bytes data;
        uint16_t checksum;
    } cases[] = {
        {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x220D},  // RFC 1071's example
        {{}, 0xFFFF},
        {{0x01}, 0xFEFF},  // an odd last byte is padded with zero
        {{0xFF, 0xFF}, 0x0000},
        {{0xFF, 0xFF, 0x00, 0x02}, 0xFFFD},  // the carry folds back in
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InternetChecksum(c.data.data(), c.data.size()), c.checksum);
    }
}

TEST(EchoRequest, LayoutAndChecksum) {
    const auto packet = BuildEchoRequest(0x1234);
    // Type 8 and code 0, then the checksum with its high byte first, the identifier 0x1234 with
    // its low byte first, and a zero sequence number. The 32 bytes of data run from a to w and
    // start again at a.
    const Bytes expected = {0x08, 0x00, 0x19, 0x4A, 0x34, 0x12, 0x00, 0x00, 'a', 'b',
                            'c',  'd',  'e',  'f',  'g',  'h',  'i',  'j',  'k', 'l',
                            'm',  'n',  'o',  'p',  'q',  'r',  's',  't',  'u', 'v',
                            'w',  'a',  'b',  'c',  'd',  'e',  'f',  'g',  'h', 'i'};
    EXPECT_EQ(Bytes(packet.begin(), packet.end()), expected);
    for (const uint16_t identifier : std::vector<uint16_t>{0x0000, 0x00FF, 0xFF00, 0xFFFF}) {
        const auto other = BuildEchoRequest(identifier);
        // Summing a packet together with its own correct checksum gives 0xFFFF, whose complement
        // is 0.
        EXPECT_EQ(InternetChecksum(other.data(), other.size()), 0) << identifier;
        EXPECT_EQ(EchoIdentifier(other), identifier);
    }
}

TEST(IcmpMessage, FoundAfterTheWholeHeaderOrMissing) {
    // The low half of the first byte is the header length in 4-byte words: 0x45 means 5 * 4 = 20
    // bytes, 0x47 means 7 * 4 = 28. Code that took 20 for granted would read the 8 among the
    // options instead of the 3 behind them.
    Bytes plain(28, 0);
    plain[0] = 0x45;  // 20-byte header
    plain[20] = kIcmpEchoReply;
    Bytes withOptions(36, 0);
    withOptions[0] = 0x47;  // 28-byte header
    withOptions[20] = 8;    // inside the options: not the type
    withOptions[28] = 3;
    const struct {
        const char* name;
        Bytes packet;
        bool withIpHeader;
        std::optional<uint8_t> type;
    } cases[] = {
        {"plain header", plain, true, 0},
        {"header with options", withOptions, true, 3},
        {"header alone", Bytes(plain.begin(), plain.begin() + 20), true, std::nullopt},
        {"cut inside the header", Bytes(plain.begin(), plain.begin() + 10), true, std::nullopt},
        {"empty", {}, true, std::nullopt},
        {"datagram reply", {0, 0, 0, 0}, false, 0},
        {"empty datagram", {}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto message = IcmpMessage(c.packet, c.withIpHeader);
        // ASSERT, not EXPECT: past this line a message implies an expected type, so *c.type below
        // is valid.
        ASSERT_EQ(message.has_value(), c.type.has_value()) << c.name;
        if (message) {
            EXPECT_EQ((*message)[0], *c.type) << c.name;
        }
    }
    // The identifier takes bytes 4 and 5, and five bytes hold only its first half.
    EXPECT_EQ(EchoIdentifier(Bytes{0, 0, 0, 0, 0x34}), std::nullopt);
}

// The ping's one reading of a packet from the probed address, raw socket and datagram alike.
TEST(JudgeEchoPacket, OwnRequestsAndOtherIdentifiersAreNotAnswers) {
    const auto request = BuildEchoRequest(0x1234);
    // Reply and unreachable are the request with only the type byte changed. Their checksum no
    // longer fits, so these rows also require that the verdict does not depend on it.
    Bytes reply(request.begin(), request.end());
    reply[0] = kIcmpEchoReply;
    Bytes unreachable = reply;
    unreachable[0] = 3;
    // Only the header length is filled in, which is enough to find the message at byte 20.
    auto withHeader = [](const Bytes& message) {
        Bytes packet(20, 0);
        packet[0] = 0x45;
        packet.insert(packet.end(), message.begin(), message.end());
        return packet;
    };
    // An empty optional means that any identifier will do.
    const std::optional<uint16_t> any;
    const struct {
        const char* name;
        Bytes packet;
        bool withIpHeader;
        std::optional<uint16_t> required;
        // The identifier decides only for echo replies: the unreachable message carries 0x1234 and
        // is OtherReply although 0x4321 is required. A reply too short to hold an identifier is
        // NotOurs when one is required. A packet with no ICMP message at all is OtherReply. Our
        // own request must be NotOurs, since on loopback a raw socket receives it as well.
        EchoVerdict verdict;
    } cases[] = {
        {"reply", withHeader(reply), true, any, EchoVerdict::EchoReply},
        {"reply with our identifier", withHeader(reply), true, 0x1234, EchoVerdict::EchoReply},
        {"reply with another identifier", withHeader(reply), true, 0x4321, EchoVerdict::NotOurs},
        {"reply too short for an identifier", withHeader({kIcmpEchoReply}), true, 0x1234,
         EchoVerdict::NotOurs},
        {"our own request", withHeader(Bytes(request.begin(), request.end())), true, any,
         EchoVerdict::NotOurs},
        {"unreachable", withHeader(unreachable), true, 0x4321, EchoVerdict::OtherReply},
        {"header alone", withHeader({}), true, any, EchoVerdict::OtherReply},
        {"datagram reply", reply, false, any, EchoVerdict::EchoReply},
        {"datagram request", Bytes(request.begin(), request.end()), false, any,
         EchoVerdict::NotOurs},
        {"empty datagram", {}, false, any, EchoVerdict::OtherReply},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JudgeEchoPacket(c.packet, c.withIpHeader, c.required), c.verdict) << c.name;
    }
}

}  // namespace
}  // namespace quenlor
