#include "burn/serial_rules.h"

#include <array>

namespace quenlor {

namespace {

// A piece that starts at or past the end is empty and one that runs past the end is cut, so
// short text from a half-typed field never fails.
std::string_view Piece(std::string_view text, std::size_t first, std::size_t count) {
    if (first >= text.size()) {
        return {};
    }
    return text.substr(first, count);
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The MAC address lives in the last twelve characters, one byte per two digits.
constexpr std::array<std::size_t, 6> kMacBytePositions{20, 22, 24, 26, 28, 30};

struct TaggedField {
    std::string_view Code;
    std::size_t First;
    std::size_t Count;
};

// The codes are the box firmware's own field tags: field number, piece length, then 2.
constexpr std::array<TaggedField, 7> kTaggedFields{{
    {"", 0, 2},
    {"07042", 2, 4},
    {"01062", 6, 6},
    {"08032", 12, 3},
    {"12012", 15, 1},
    {"04042", 16, 4},
    {"03122", 20, 12},
}};

}  // namespace

bool IsHexSerial(std::string_view serial) {
    for (char c : serial) {
        if (!IsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

std::string SerialToMac(std::string_view serial) {
    std::string mac;
    for (std::size_t i = 0; i < kMacBytePositions.size(); ++i) {
        if (i > 0) {
            mac += ':';
        }
        mac += Piece(serial, kMacBytePositions[i], 2);
    }
    return mac;
}

std::string SerialToTaggedString(std::string_view serial) {
    std::string tagged;
    for (const TaggedField& field : kTaggedFields) {
        tagged += field.Code;
        tagged += Piece(serial, field.First, field.Count);
    }
    return tagged;
}

std::string SerialToMacEscapes(std::string_view serial) {
    std::string escapes;
    for (std::size_t position : kMacBytePositions) {
        escapes += "\\\\x";
        escapes += Piece(serial, position, 2);
    }
    return escapes;
}

std::string SerialToMacBytes(std::string_view serial) {
    const auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    for (std::size_t position : kMacBytePositions) {
        const std::string_view pair = Piece(serial, position, 2);
        if (pair.size() == 2 && IsHexDigit(pair[0]) && IsHexDigit(pair[1])) {
            bytes += static_cast<char>(value(pair[0]) * 16 + value(pair[1]));
        } else {
            bytes += pair;
        }
    }
    return bytes;
}

std::optional<std::string> SerialFromTaggedString(std::string_view tagged) {
    std::string serial;
    std::size_t at = 0;
    for (const TaggedField& field : kTaggedFields) {
        if (tagged.substr(at, field.Code.size()) != field.Code) {
            return std::nullopt;
        }
        at += field.Code.size();
        const std::string_view piece = tagged.substr(at, field.Count);
        if (piece.size() != field.Count || !IsHexSerial(piece)) {
            return std::nullopt;
        }
        serial += piece;
        at += field.Count;
    }
    if (at != tagged.size()) {
        return std::nullopt;
    }
    return serial;
}

std::optional<std::string> SerialFromKeptParts(std::string_view first20, std::string_view mac) {
    if (first20.size() != kMacBytePositions.front() || !IsHexSerial(first20) ||
        mac.size() != 3 * kMacBytePositions.size() - 1) {
        return std::nullopt;
    }
    std::string serial(first20);
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const bool colon = i % 3 == 2;
        if (colon != (mac[i] == ':') || (!colon && !IsHexSerial(mac.substr(i, 1)))) {
            return std::nullopt;
        }
        if (!colon) {
            serial += mac[i];
        }
    }
    return serial;
}

}  // namespace quenlor
