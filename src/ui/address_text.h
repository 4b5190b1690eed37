#pragma once
// Dotted IPv4 texts and the four numbers of an IP address control.
#include <cstdint>
#include <string>

#include "ui/dialog_view.h"

namespace quenlor::ui {

inline constexpr std::uint32_t kAddressNone = 0xFFFFFFFFu;

// The classic inet_addr reading (Ipv4Form::Classic) of the addresses the window stored. A text
// it cannot read gives kAddressNone (255.255.255.255), as inet_addr does.
std::uint32_t ParseAddressText(const std::string& text);

AddressNumbers AddressToNumbers(std::uint32_t value);
std::uint32_t NumbersToAddress(const AddressNumbers& numbers);
// "%d.%d.%d.%d"
std::string FormatAddress(const AddressNumbers& numbers);

}  // namespace quenlor::ui
