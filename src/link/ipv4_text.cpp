#include "link/ipv4_text.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace quenlor {
namespace {

// Four decimal numbers of at most three digits; with `canonical`, none with a leading zero.
std::optional<std::uint32_t> ParseDecimal(std::string_view text, bool canonical) {
    std::uint32_t address = 0;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') {
                return std::nullopt;
            }
            ++at;
        }
        const std::size_t start = at;
        std::uint32_t value = 0;
        // Reads up to four digits, one more than allowed, so that an overlong number is seen and
        // refused below while value stays at 9999 or less.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 4) {
            value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
            ++at;
        }
        const std::size_t digits = at - start;
        if (digits == 0 || digits > 3 || value > 255 ||
            (canonical && digits > 1 && text[start] == '0')) {
            return std::nullopt;
        }
        address = (address << 8) | value;
    }
    // Anything after the fourth number, such as a port or a blank, fails the whole text.
    if (at != text.size()) {
        return std::nullopt;
    }
    return address;
}

// One part of an inet_addr text: digits in the base its prefix selects. False on no digits, a
// digit outside the base, or a value beyond 32 bits.
bool ReadPart(std::string_view text, std::size_t& pos, std::uint64_t& value) {
    int base = 10;
    // Only the "0x" prefix is skipped. An octal part keeps its leading zero as a digit, so "010"
    // reads as 8, while "08" fails at the 8.
    if (pos < text.size() && text[pos] == '0') {
        base = 8;
        if (pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
            base = 16;
            pos += 2;
        }
    }
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size()) {
        const auto c = static_cast<unsigned char>(text[pos]);
        int digit = -1;
        if (std::isdigit(c) != 0) {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(c) != 0) {
            digit = std::tolower(c) - 'a' + 10;
        } else {
            // Stops without failing and leaves pos on the character, so the caller decides whether
            // a dot, a blank or something else may follow.
            break;
        }
        if (digit >= base) {
            return false;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Tested after each digit, so the next multiplication starts from at most 32 bits and
        // cannot overflow the 64-bit value.
        if (value > 0xFFFFFFFFull) {
            return false;
        }
        ++pos;
    }
    // "0" alone is an octal zero; "0x" without digits is not a number.
    return pos > start || base == 8;
}

// Empty text, a leading blank and a trailing dot all fail, because each leaves ReadPart with no
// digits to read.
std::optional<std::uint32_t> ParseClassic(std::string_view text) {
    std::vector<std::uint64_t> parts;
    std::size_t pos = 0;
    while (true) {
        std::uint64_t value = 0;
        if (!ReadPart(text, pos, value)) {
            return std::nullopt;
        }
        parts.push_back(value);
        if (pos < text.size() && text[pos] == '.') {
            if (parts.size() == 4) {
                return std::nullopt;
            }
            ++pos;
            continue;
        }
        break;
    }
    if (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])) == 0) {
        return std::nullopt;
    }
    const std::size_t leading = parts.size() - 1;
    for (std::size_t i = 0; i < leading; ++i) {
        if (parts[i] > 0xFF) {
            return std::nullopt;
        }
    }
    // The last part fills the bytes the leading ones leave: "10.1" has one leading part, so the
    // last has 24 bits and the result is 10.0.0.1. A lone part has all 32 bits, which ReadPart has
    // already enforced; the test for 32 is skipped here.
    const unsigned lastBits = static_cast<unsigned>(8 * (4 - leading));
    if (lastBits < 32 && parts.back() >= (1ull << lastBits)) {
        return std::nullopt;
    }
    std::uint64_t result = 0;
    for (std::size_t i = 0; i < leading; ++i) {
        result |= parts[i] << (24 - 8 * i);
    }
    result |= parts.back();
    return static_cast<std::uint32_t>(result);
}

}  // namespace

std::optional<std::uint32_t> ParseIpv4(std::string_view text, Ipv4Form form) {
    switch (form) {
        case Ipv4Form::Canonical:
            return ParseDecimal(text, true);
        case Ipv4Form::Typed:
            return ParseDecimal(text, false);
        case Ipv4Form::Classic:
            return ParseClassic(text);
    }
    return std::nullopt;
}

std::string FormatIpv4(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu,
                  (address >> 16) & 0xFFu, (address >> 8) & 0xFFu, address & 0xFFu);
    return text;
}

Ipv4Numbers Ipv4ToNumbers(std::uint32_t address) {
    return {static_cast<int>((address >> 24) & 0xFF), static_cast<int>((address >> 16) & 0xFF),
            static_cast<int>((address >> 8) & 0xFF), static_cast<int>(address & 0xFF)};
}

std::uint32_t NumbersToIpv4(const Ipv4Numbers& numbers) {
    std::uint32_t value = 0;
    for (const int n : numbers) {
        // Masking keeps an out-of-range number from spilling into its neighbours: 300 adds 44 and
        // -1 adds 255.
        value = (value << 8) | static_cast<std::uint32_t>(n & 0xFF);
    }
    return value;
}

}  // namespace quenlor
