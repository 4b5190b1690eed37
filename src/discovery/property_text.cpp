#include "discovery/property_text.h"

#include <string_view>

namespace quenlor {

std::string CleanPropertyText(const std::string& output, bool dropFinalLineEnd) {
    static constexpr std::string_view kWindowsLineEnd = "\r\r\n";
    std::string text;
    text.reserve(output.size());
    std::string::size_type from = 0;
    for (auto at = output.find(kWindowsLineEnd); at != std::string::npos;
         at = output.find(kWindowsLineEnd, from)) {
        text.append(output, from, at - from);
        from = at + kWindowsLineEnd.size();
    }
    text.append(output, from, std::string::npos);
    if (dropFinalLineEnd) {
        if (text.ends_with("\r\n")) {
            text.resize(text.size() - 2);
        } else if (text.ends_with('\n')) {
            text.pop_back();
        }
    }
    return text;
}

}  // namespace quenlor
