#include "text/terminal_text.h"

#include <cstdio>

#include "text/char_width.h"

namespace quenlor {

namespace {

std::string Hex(const char* format, unsigned value) {
    char text[12];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Written alike on a terminal line and in JSON.
const char* CommonEscape(char32_t c) {
    switch (c) {
        case '\\':
            return "\\\\";
        case '\r':
            return "\\r";
        case '\n':
            return "\\n";
        case '\t':
            return "\\t";
        default:
            return nullptr;
    }
}

// Walks value character by character: escape writes the ones it wants rewritten (a
// malformed byte comes as an invalid step with its byte) and says so; the rest are copied.
template <typename Escape>
std::string Rewrite(std::string_view value, Escape escape) {
    std::string out;
    out.reserve(value.size());
    while (!value.empty()) {
        const Utf8Step step = DecodeUtf8(value);
        if (!escape(step, static_cast<unsigned char>(value[0]), out)) {
            out.append(value.substr(0, step.Length));
        }
        value.remove_prefix(step.Length);
    }
    return out;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsUnsafeForTerminal(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x061C || c == 0x200E || c == 0x200F;
}

Utf8Step DecodeUtf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return {true, lead, 1};
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07u;
        lowest = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) {
        return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0u) != 0x80u) {
            return {};
        }
        c = (c << 6) | (next & 0x3Fu);
    }
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {};
    }
    return {true, c, length};
}

std::string EscapeForTerminal(std::string_view value) {
    return Rewrite(value, [](const Utf8Step& step, unsigned char lead, std::string& out) {
        const char32_t c = step.CodePoint;
        if (!step.Valid) {
            out += Hex("\\x%02x", lead);
        } else if (const char* common = CommonEscape(c)) {
            out += common;
        } else if (IsUnsafeForTerminal(c)) {
            out += Hex(c < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
        } else {
            return false;
        }
        return true;
    });
}

std::string JsonStringLiteral(std::string_view value) {
    const auto escape = [](const Utf8Step& step, unsigned char, std::string& out) {
        const char32_t c = step.CodePoint;
        if (!step.Valid) {
            AppendUtf8(out, 0xFFFD);
        } else if (c == '"') {
            out += "\\\"";
        } else if (const char* common = CommonEscape(c)) {
            out += common;
        } else if (IsUnsafeForTerminal(c)) {
            out += Hex("\\u%04x", static_cast<unsigned>(c));
        } else {
            return false;
        }
        return true;
    };
    // Built in place: GCC 12 at -O3 takes "\"" + text + "\"" for an overlapping copy
    // (-Wrestrict).
    std::string literal = "\"";
    literal += Rewrite(value, escape);
    literal += '"';
    return literal;
}

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        const Utf8Step step = DecodeUtf8(text);
        width += step.Valid ? CharWidth(step.CodePoint) : 1;
        text.remove_prefix(step.Length);
    }
    return width;
}

}  // namespace quenlor
