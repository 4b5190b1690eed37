// The one reader of dotted IPv4 texts, in each of its forms: what the command line takes, what a
// probe is sent to, and what the window's stored settings may hold.
#include "link/ipv4_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace quenlor {
namespace {

constexpr std::optional<std::uint32_t> kNone = std::nullopt;

TEST(ParseIpv4, EachFormReadsWhatItsCallersGive) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> typed;
        std::optional<std::uint32_t> canonical;
        std::optional<std::uint32_t> classic;
    } cases[] = {
        {"192.168.0.100", 0xC0A80064u, 0xC0A80064u, 0xC0A80064u},
        {"0.0.0.0", 0u, 0u, 0u},
        {"255.255.255.255", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"010.001.0.9", 0x0A010009u, kNone, 0x08010009u},  // octal to inet_addr
        {"127.0.0.01", 0x7F000001u, kNone, 0x7F000001u},
        {"256.1.1.1", kNone, kNone, kNone},
        {"1.2.3", kNone, kNone, 0x01020003u},
        {"127.1", kNone, kNone, 0x7F000001u},
        {"0x7f.0.0.1", kNone, kNone, 0x7F000001u},
        {"1.2.3.4.5", kNone, kNone, kNone},
        {"1.2.3.4:5555", kNone, kNone, kNone},
        {" 1.2.3.4", kNone, kNone, kNone},
        {"1.2.3.4 ", kNone, kNone, 0x01020304u},
        {"1.2.3.4 trailing", kNone, kNone, 0x01020304u},
        {"1..3.4", kNone, kNone, kNone},
        {"1.2.3.0004", kNone, kNone, 0x01020304u},
        {"1234.0.0.1", kNone, kNone, kNone},
        {"-1.2.3.4", kNone, kNone, kNone},
        {"+1.2.3.4", kNone, kNone, kNone},
        {"08.1.1.1", 0x08010101u, kNone, kNone},
        {"a.b.c.d", kNone, kNone, kNone},
        {"", kNone, kNone, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIpv4(c.text, Ipv4Form::Typed), c.typed);
        EXPECT_EQ(ParseIpv4(c.text, Ipv4Form::Canonical), c.canonical);
        EXPECT_EQ(ParseIpv4(c.text, Ipv4Form::Classic), c.classic);
        if (c.canonical) {
            EXPECT_EQ(FormatIpv4(*c.canonical), c.text);
        }
    }
}

TEST(ParseIpv4, NumbersAndValuesGoBothWays) {
    // The first number is the highest byte: 192 is 0xC0, 168 is 0xA8, 0 is 0x00 and 100 is 0x64.
    EXPECT_EQ(Ipv4ToNumbers(0xC0A80064u), (Ipv4Numbers{192, 168, 0, 100}));
    EXPECT_EQ(NumbersToIpv4({127, 0, 90, 1}), 0x7F005A01u);
    EXPECT_EQ(FormatIpv4(NumbersToIpv4({10, 0, 0, 255})), "10.0.0.255");
}

}  // namespace
}  // namespace quenlor
