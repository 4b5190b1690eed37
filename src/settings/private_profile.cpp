#include "settings/private_profile.h"

#include <climits>
#include <vector>

namespace quenlor {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

struct Line {
    std::string_view Body;  // without its line end
    std::string_view End;   // "\r\n", "\n" or "" for a last line without one
};

// The text after an optional byte-order mark, cut into lines.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back({text.substr(pos), {}});
            break;
        }
        std::size_t bodyEnd = nl;
        if (bodyEnd > pos && text[bodyEnd - 1] == '\r') {
            --bodyEnd;
        }
        lines.push_back({text.substr(pos, bodyEnd - pos), text.substr(bodyEnd, nl + 1 - bodyEnd)});
        pos = nl + 1;
    }
    return lines;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind Kind = LineKind::Other;
    std::string_view Name;   // section or key name, trimmed
    std::string_view Value;  // key value, trimmed
};

ParsedLine ParseLine(std::string_view body) {
    const std::string_view t = Trim(body);
    if (t.empty() || t.front() == ';') {
        return {};
    }
    if (t.front() == '[') {
        const auto close = t.find(']');
        if (close == std::string_view::npos) {
            return {};
        }
        return {LineKind::Section, Trim(t.substr(1, close - 1)), {}};
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) {
        return {};
    }
    const std::string_view name = Trim(t.substr(0, eq));
    if (name.empty()) {
        return {};
    }
    return {LineKind::Key, name, Trim(t.substr(eq + 1))};
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

struct Located {
    std::optional<std::size_t> KeyLine;      // the line holding the key
    std::optional<std::size_t> SectionLast;  // last non-blank line of the first such section
};

// The names asked for lose surrounding blanks as the names in the file do, so a name reads
// back as it was written.
Located Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    Located found;
    bool inSection = false;
    bool inFirstSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = ParseLine(lines[i].Body);
        if (parsed.Kind == LineKind::Section) {
            inSection = SameName(parsed.Name, section);
            inFirstSection = inSection && !found.SectionLast.has_value();
            if (inFirstSection) {
                found.SectionLast = i;
            }
            continue;
        }
        if (inFirstSection && !Trim(lines[i].Body).empty()) {
            found.SectionLast = i;
        }
        if (inSection && parsed.Kind == LineKind::Key && SameName(parsed.Name, key)) {
            found.KeyLine = i;
            return found;
        }
    }
    return found;
}

std::string_view StripBom(std::string_view text) {
    return text.starts_with(kUtf8Bom) ? text.substr(kUtf8Bom.size()) : text;
}

bool HoldsLineBreakOrZero(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool StorableName(std::string_view name) {
    return !name.empty() && !HoldsLineBreakOrZero(name) &&
           name.find('=') == std::string_view::npos && name.front() != ';' && name.front() != '[';
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
    const std::vector<Line> lines = SplitLines(StripBom(text));
    const Located found = Locate(lines, section, key);
    if (!found.KeyLine) {
        return std::nullopt;
    }
    return std::string(Unquote(ParseLine(lines[*found.KeyLine].Body).Value));
}

std::string GetProfileString(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t capacity) {
    std::string value = FindProfileValue(text, section, key).value_or(std::string(defaultValue));
    if (value.size() > capacity) {
        value.resize(capacity);
    }
    return value;
}

int ParseProfileInt(std::string_view value, int defaultValue) {
    std::string_view v = Trim(value);
    if (v.empty()) {
        return defaultValue;
    }
    bool negative = false;
    if (v.front() == '+' || v.front() == '-') {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    // Held at the limit as soon as it is passed, so no digit count can overflow.
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (char c : v) {
        if (c < '0' || c > '9') {
            break;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int GetProfileInt(std::string_view text, std::string_view section, std::string_view key,
                  int defaultValue) {
    const auto value = FindProfileValue(text, section, key);
    return value ? ParseProfileInt(*value, defaultValue) : defaultValue;
}

std::optional<std::string> SetProfileString(std::string_view text, std::string_view section,
                                            std::string_view key, std::string_view value,
                                            std::string_view newLineEnd) {
    key = Trim(key);
    section = Trim(section);
    if (!StorableName(key) || !StorableName(section) ||
        section.find(']') != std::string_view::npos || HoldsLineBreakOrZero(value)) {
        return std::nullopt;
    }
    const std::string_view bom = text.starts_with(kUtf8Bom) ? kUtf8Bom : std::string_view{};
    const std::vector<Line> lines = SplitLines(text.substr(bom.size()));
    std::string_view lineEnd = newLineEnd;
    for (const Line& line : lines) {
        if (!line.End.empty()) {
            lineEnd = line.End;
            break;
        }
    }

    const Located found = Locate(lines, section, key);
    std::string out(bom);
    auto appendKey = [&](std::string_view name, std::string_view end) {
        out.append(name).append("=").append(value).append(end);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (found.KeyLine == i) {
            appendKey(ParseLine(lines[i].Body).Name, lines[i].End);
            continue;
        }
        out.append(lines[i].Body).append(lines[i].End);
        if (!found.KeyLine && found.SectionLast == i) {
            if (lines[i].End.empty()) {
                out.append(lineEnd);
            }
            appendKey(key, lineEnd);
        }
    }
    if (!found.KeyLine && !found.SectionLast) {
        if (!lines.empty() && lines.back().End.empty()) {
            out.append(lineEnd);
        }
        out.append("[").append(section).append("]").append(lineEnd);
        appendKey(key, lineEnd);
    }
    return out;
}

}  // namespace quenlor
