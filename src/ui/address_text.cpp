#include "ui/address_text.h"

#include "link/ipv4_text.h"

namespace quenlor::ui {

std::uint32_t ParseAddressText(const std::string& text) {
    return ParseIpv4(text, Ipv4Form::Classic).value_or(kAddressNone);
}

AddressNumbers AddressToNumbers(std::uint32_t value) {
    return Ipv4ToNumbers(value);
}

std::uint32_t NumbersToAddress(const AddressNumbers& numbers) {
    return NumbersToIpv4(numbers);
}

std::string FormatAddress(const AddressNumbers& numbers) {
    return FormatIpv4(NumbersToIpv4(numbers));
}

}  // namespace quenlor::ui
