#include "roff.h"

namespace quenlor::docs {

std::string RoffText(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

std::string RoffOption(const std::string& names, const std::string& value) {
    std::string out = "\\fB" + RoffText(names) + "\\fR";
    if (!value.empty()) {
        out += " \\fI" + RoffText(value) + "\\fR";
    }
    return out;
}

}  // namespace quenlor::docs
