// A field's bytes in the form the operator knows the value by: what a box holds is shown this
// way, and so are both sides of a read-back that differs.
#include <cctype>
#include <cstdio>
#include <optional>

#include "burn/read_back.h"
#include "burn/serial_rules.h"

namespace quenlor {
namespace {

// Zeros or an erased flash's 0xff after a partition's value are the field's padding, not the
// value; a key holds exactly what was stored.
std::string Text(const ReadBackItem& item, std::string bytes) {
    while (item.Where == ReadBackItem::Kind::Partition && !bytes.empty() &&
           (bytes.back() == '\0' || bytes.back() == '\xff')) {
        bytes.pop_back();
    }
    return PrintableBytes(bytes);
}

std::string MacText(const ReadBackItem& item, const std::string& text) {
    bool wellFormed = text.size() == 17;
    for (std::size_t i = 0; wellFormed && i < text.size(); ++i) {
        wellFormed =
            i % 3 == 2 ? text[i] == ':' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    }
    if (!wellFormed) {
        return Text(item, text);
    }
    std::string upper = text;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

std::string MacOfBytes(const std::string& bytes) {
    if (bytes.size() != 6) {
        return PrintableBytes(bytes);
    }
    std::string mac;
    for (const char c : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        mac += mac.empty() ? "" : ":";
        mac += pair;
    }
    return mac;
}

// aml_keys keeps the hex digits of a text; nothing when the bytes are not such digits.
std::optional<std::string> FromHexDigits(const std::string& digits) {
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        if (std::isxdigit(static_cast<unsigned char>(digits[i])) == 0 ||
            std::isxdigit(static_cast<unsigned char>(digits[i + 1])) == 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

}  // namespace

std::string FieldText(const ReadBackItem& item, const std::string& bytes) {
    using Holds = ReadBackItem::Holds;
    switch (item.Content) {
        case Holds::Serial:
            return Text(item, bytes);
        case Holds::TaggedSerial: {
            const std::optional<std::string> serial = SerialFromTaggedString(bytes);
            return serial ? *serial : Text(item, bytes);
        }
        case Holds::SerialHex: {
            const std::optional<std::string> text = FromHexDigits(bytes);
            return text ? Text(item, *text) : PrintableBytes(bytes);
        }
        case Holds::MacText:
            return MacText(item, bytes);
        case Holds::MacBytes:
            return MacOfBytes(bytes);
        case Holds::MacHex: {
            const std::optional<std::string> text = FromHexDigits(bytes);
            return text ? MacText(item, *text) : PrintableBytes(bytes);
        }
        case Holds::Other:
            break;
    }
    return PrintableBytes(bytes);
}

}  // namespace quenlor
