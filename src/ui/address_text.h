#pragma once
// Dotted IPv4 texts and the four numbers of an IP address control.
#include <cstdint>
#include <string>

#include "ui/dialog_view.h"

namespace quenlor::ui {

inline constexpr std::uint32_t kAddressNone = 0xFFFFFFFFu;

// The classic inet_addr reading: one to four parts, each decimal, octal (leading 0) or
// hexadecimal (0x), the last part filling the remaining bytes; trailing text after a blank
// is ignored. A text it cannot read gives kAddressNone (255.255.255.255). Host byte order:
// the first number in the most significant byte.
std::uint32_t ParseAddressText(const std::string& text);

AddressNumbers AddressToNumbers(std::uint32_t value);
std::uint32_t NumbersToAddress(const AddressNumbers& numbers);
// "%d.%d.%d.%d"
std::string FormatAddress(const AddressNumbers& numbers);

}  // namespace quenlor::ui
