#pragma once
// What a valid serial is and the texts derived from it. Pure text functions: they take the
// serial exactly as given (no trimming, no case change) and never fail on short input.
#include <optional>
#include <string>
#include <string_view>

namespace quenlor {

inline constexpr std::size_t kSerialLength = 32;

bool IsHexSerial(std::string_view serial);                  // every character a hex digit
std::string SerialToMac(std::string_view serial);           // 45:67:89:ab:cd:ef
std::string SerialToTaggedString(std::string_view serial);  // 62 characters
std::string SerialToMacEscapes(std::string_view serial);    // \\x45\\x67... (30 characters)
// The MAC's six bytes, as a box's echo -e makes them of SerialToMacEscapes; a pair that is not
// hexadecimal (a direct caller's odd serial) stays as its text.
std::string SerialToMacBytes(std::string_view serial);
// The serial a tagged string was made from; nullopt when the text is not one (wrong length, a
// tag missing, a piece not hexadecimal).
std::optional<std::string> SerialFromTaggedString(std::string_view tagged);
// The whole serial of a box that keeps only its first 20 digits (aml_keys) beside its MAC, which
// is the last 12: the prefix joined to the MAC's digits. Nothing unless the prefix is 20 hex
// digits and the MAC six colon-separated hex pairs.
std::optional<std::string> SerialFromKeptParts(std::string_view first20, std::string_view mac);

}  // namespace quenlor
