#include "discovery/ipv4_text.h"

namespace quenlor {

std::optional<Ipv4Numbers> ParseIpv4(std::string_view text) {
    Ipv4Numbers numbers{};
    std::size_t at = 0;
    for (std::size_t part = 0; part < numbers.size(); ++part) {
        if (part > 0) {
            if (at == text.size() || text[at] != '.') {
                return std::nullopt;
            }
            ++at;
        }
        int value = 0;
        std::size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) {
            return std::nullopt;
        }
        numbers[part] = value;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    return numbers;
}

}  // namespace quenlor
