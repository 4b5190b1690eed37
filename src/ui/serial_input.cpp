#include "ui/serial_input.h"

#include <cctype>

namespace quenlor::ui {

std::optional<std::string> AcceptSerialInput(std::string_view text, bool pasted) {
    if (pasted) {
        constexpr std::string_view kBlanks = " \t\r\n\v\f";
        const auto first = text.find_first_not_of(kBlanks);
        text = first == std::string_view::npos
                   ? std::string_view()
                   : text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::string accepted;
    accepted.reserve(text.size());
    for (const char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            return std::nullopt;
        }
        accepted.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return accepted;
}

std::string ListedSerial(std::string_view line) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(line.substr(first, line.find_last_not_of(kBlanks) - first + 1));
}

}  // namespace quenlor::ui
