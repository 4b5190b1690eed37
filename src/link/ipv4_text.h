#pragma once
// Dotted IPv4 texts: the one reader of them, in the form each caller needs, and the writer.
// A value holds the first number in its most significant byte. Pure.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenlor {

enum class Ipv4Form {
    // Four decimal numbers 0-255, no leading zero, nothing else: the text a probe is sent to,
    // which must equal the dotted text of the address that answers.
    Canonical,
    // As typed on the command line: four decimal numbers of one to three digits each ("010" is
    // ten) and nothing else: no blank, sign or port, since the text ends up in adb's arguments.
    Typed,
    // The classic inet_addr reading of the texts the window stores: one to four parts, each
    // decimal, octal (leading 0) or hexadecimal (0x), the last filling the remaining bytes;
    // text after a blank is ignored.
    Classic,
};

std::optional<std::uint32_t> ParseIpv4(std::string_view text, Ipv4Form form);

// "%u.%u.%u.%u"
std::string FormatIpv4(std::uint32_t address);

// The four numbers, first number first, each 0..255: how the window's address controls and the
// scan's range hold an address.
using Ipv4Numbers = std::array<int, 4>;
Ipv4Numbers Ipv4ToNumbers(std::uint32_t address);
std::uint32_t NumbersToIpv4(const Ipv4Numbers& numbers);  // each number taken modulo 256

}  // namespace quenlor
