#include "ui/address_text.h"

#include <cctype>
#include <vector>

namespace quenlor::ui {
namespace {

// One part of an address: digits in the base its prefix selects. False on no digits, a digit
// outside the base, or a value beyond 32 bits.
bool ReadPart(const std::string& text, std::size_t& pos, std::uint64_t& value) {
    int base = 10;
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
            break;
        }
        if (digit >= base) {
            return false;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFull) {
            return false;
        }
        ++pos;
    }
    // "0" alone is an octal zero; "0x" without digits is not a number.
    return pos > start || base == 8;
}

}  // namespace

std::uint32_t ParseAddressText(const std::string& text) {
    std::vector<std::uint64_t> parts;
    std::size_t pos = 0;
    while (true) {
        std::uint64_t value = 0;
        if (!ReadPart(text, pos, value)) {
            return kAddressNone;
        }
        parts.push_back(value);
        if (pos < text.size() && text[pos] == '.') {
            if (parts.size() == 4) {
                return kAddressNone;
            }
            ++pos;
            continue;
        }
        break;
    }
    if (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])) == 0) {
        return kAddressNone;
    }
    const std::size_t leading = parts.size() - 1;
    for (std::size_t i = 0; i < leading; ++i) {
        if (parts[i] > 0xFF) {
            return kAddressNone;
        }
    }
    const unsigned lastBits = static_cast<unsigned>(8 * (4 - leading));
    if (lastBits < 32 && parts.back() >= (1ull << lastBits)) {
        return kAddressNone;
    }
    std::uint64_t result = 0;
    for (std::size_t i = 0; i < leading; ++i) {
        result |= parts[i] << (24 - 8 * i);
    }
    result |= parts.back();
    return static_cast<std::uint32_t>(result);
}

AddressNumbers AddressToNumbers(std::uint32_t value) {
    return {static_cast<int>((value >> 24) & 0xFF), static_cast<int>((value >> 16) & 0xFF),
            static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)};
}

std::uint32_t NumbersToAddress(const AddressNumbers& numbers) {
    std::uint32_t value = 0;
    for (const int n : numbers) {
        value = (value << 8) | static_cast<std::uint32_t>(n & 0xFF);
    }
    return value;
}

std::string FormatAddress(const AddressNumbers& numbers) {
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
           std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
}

}  // namespace quenlor::ui
