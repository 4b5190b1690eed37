#include "ledger/location_secret.h"

#include <cctype>
#include <string_view>

namespace quenlor::ledger {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// scheme://user:SECRET@host: the secret runs from the first colon of the user information to
// its last "@" (a password may hold a raw "@"), both before the path's "/".
std::string MaskUserInformation(std::string text) {
    for (const std::string_view scheme : {"postgresql://", "postgres://"}) {
        std::size_t from = 0;
        for (;;) {
            std::size_t found = std::string::npos;
            for (std::size_t i = from; i + scheme.size() <= text.size(); ++i) {
                if (EqualsIgnoringCase(std::string_view(text).substr(i, scheme.size()), scheme)) {
                    found = i;
                    break;
                }
            }
            if (found == std::string::npos) {
                break;
            }
            const std::size_t start = found + scheme.size();
            std::size_t end = text.find_first_of("/?# \t\r\n'\"", start);
            if (end == std::string::npos) {
                end = text.size();
            }
            const std::size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
            const std::size_t colon = text.find(':', start);
            if (at != std::string::npos && at >= start && colon != std::string::npos &&
                colon < at) {
                text.replace(colon + 1, at - colon - 1, "***");
                from = colon + 4;
            } else {
                from = start;
            }
        }
    }
    return text;
}

// password=VALUE anywhere: a URI parameter (ends at "&" or "#"), a key/value string's value
// (ends at a blank), or a quoted value with its backslash escapes.
std::string MaskPasswordKeys(std::string text) {
    constexpr std::string_view kKey = "password";
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t key = std::string::npos;
        for (std::size_t i = from; i + kKey.size() <= text.size(); ++i) {
            if (EqualsIgnoringCase(std::string_view(text).substr(i, kKey.size()), kKey) &&
                (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
                key = i;
                break;
            }
        }
        if (key == std::string::npos) {
            break;
        }
        std::size_t at = key + kKey.size();
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
        if (at >= text.size() || text[at] != '=') {
            from = key + kKey.size();
            continue;
        }
        ++at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
        std::size_t end = at;
        if (at < text.size() && text[at] == '\'') {
            end = at + 1;
            while (end < text.size() && text[end] != '\'') {
                end += text[end] == '\\' && end + 1 < text.size() ? 2 : 1;
            }
            end = end < text.size() ? end + 1 : end;
        } else {
            while (end < text.size() &&
                   std::string_view("&# \t\r\n\"").find(text[end]) == std::string_view::npos) {
                ++end;
            }
        }
        if (end > at) {
            text.replace(at, end - at, "***");
        }
        from = at + 3;
    }
    return text;
}

}  // namespace

std::string MaskPasswords(const std::string& text) {
    return MaskPasswordKeys(MaskUserInformation(text));
}

bool CarriesPassword(const std::string& location) {
    return MaskPasswords(location) != location;
}

}  // namespace quenlor::ledger
