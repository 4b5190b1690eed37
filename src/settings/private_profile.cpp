#include "settings/private_profile.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace quenlor {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The profile API's blanks: C's white space and the DOS end-of-file mark.
constexpr std::string_view kBlanks = " \t\n\v\f\r\x1a";
constexpr std::string_view kLineBreaks = "\r\n";
// GetPrivateProfileInt reads the value into a buffer of 30 characters before parsing it.
constexpr std::size_t kIntegerCapacity = 29;

std::string_view TrimLeft(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

std::string_view TrimRight(std::string_view s) {
    const auto last = s.find_last_not_of(kBlanks);
    return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

// The API works on C strings: a zero byte ends a name or a value.
std::string_view UpToZero(std::string_view s) {
    return s.substr(0, s.find('\0'));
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
    std::string_view End;   // the run of CR and LF after it; empty for a last line without one
};

// A line ends at any CR or LF, as the profile API reads it: CR LF, LF and a bare CR (old Mac
// files) each end one, and a run of them ends one line followed by blank ones.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto brk = text.find_first_of(kLineBreaks, pos);
        if (brk == std::string_view::npos) {
            lines.push_back({text.substr(pos), {}});
            break;
        }
        auto next = text.find_first_not_of(kLineBreaks, brk);
        if (next == std::string_view::npos) {
            next = text.size();
        }
        lines.push_back({text.substr(pos, brk - pos), text.substr(brk, next - brk)});
        pos = next;
    }
    return lines;
}

// The first line end of a run: CR LF, or one CR or LF.
std::string_view FirstBreak(std::string_view end) {
    return end.substr(0, end.starts_with("\r\n") ? 2 : std::min<std::size_t>(end.size(), 1));
}

enum class LineKind { Blank, Section, Key };

struct ParsedLine {
    LineKind Kind = LineKind::Blank;
    std::string_view Name;                  // section or key name, trimmed
    std::optional<std::string_view> Value;  // after the first '=', leading blanks skipped
};

// Every non-blank line that is not a section header is a key, also without '=' (a key
// without a value, which reads as missing) and also after ';'.
ParsedLine ParseLine(std::string_view body) {
    const std::string_view t = Trim(body);
    if (t.empty()) {
        return {};
    }
    if (t.front() == '[') {
        const auto close = t.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            return {LineKind::Section, Trim(t.substr(1, close - 1)), {}};
        }
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) {
        return {LineKind::Key, UpToZero(t), std::nullopt};
    }
    return {LineKind::Key, UpToZero(TrimRight(t.substr(0, eq))),
            UpToZero(TrimLeft(t.substr(eq + 1)))};
}

struct Located {
    std::optional<std::size_t> KeyLine;      // the line holding the key
    std::optional<std::size_t> SectionLast;  // last non-blank line of the section
};

// Only the first section with the name counts, for reading and for writing; a later copy of
// it is left alone. The names asked for lose surrounding blanks as the names in the file do,
// so a name reads back as it was written.
Located Locate(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    Located found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = ParseLine(lines[i].Body);
        if (parsed.Kind == LineKind::Section) {
            if (found.SectionLast) {
                break;
            }
            if (SameName(parsed.Name, section)) {
                found.SectionLast = i;
            }
            continue;
        }
        if (!found.SectionLast || parsed.Kind == LineKind::Blank) {
            continue;
        }
        found.SectionLast = i;
        if (!found.KeyLine && SameName(parsed.Name, key)) {
            found.KeyLine = i;
        }
    }
    return found;
}

// What the API copies into a buffer of capacity + 1 characters: one pair of matching quotes
// goes, unless the value must be cut, in which case only its first characters come back.
std::string CopyEntry(std::string_view value, std::size_t capacity) {
    bool quoted = false;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        quoted = true;
        value.remove_prefix(1);
    }
    std::string out(value.substr(0, capacity));
    if (quoted && capacity + 1 >= value.size() && !out.empty()) {
        out.pop_back();
    }
    return out;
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

std::optional<std::string_view> RawValue(const std::vector<Line>& lines, std::string_view section,
                                         std::string_view key) {
    const Located found = Locate(lines, section, key);
    if (!found.KeyLine) {
        return std::nullopt;
    }
    return ParseLine(lines[*found.KeyLine].Body).Value;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return INT_MAX;
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
    const auto raw = RawValue(SplitLines(StripBom(text)), section, key);
    if (!raw) {
        return std::nullopt;
    }
    return CopyEntry(*raw, raw->size());
}

std::string GetProfileString(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t capacity) {
    const auto raw = RawValue(SplitLines(StripBom(text)), section, key);
    return CopyEntry(raw.value_or(defaultValue), capacity);
}

int ParseProfileInt(std::string_view value, int defaultValue) {
    if (value.empty()) {
        return defaultValue;
    }
    std::size_t i = 0;
    while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    int base = 10;
    if (value.size() - i >= 2 && value[i] == '0') {
        const char prefix = value[i + 1];
        base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
        if (base != 10) {
            i += 2;
        }
    }
    // Held at the limit as soon as it is passed, so no digit count can overflow.
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < value.size() && DigitValue(value[i]) < base; ++i) {
        magnitude = magnitude * base + DigitValue(value[i]);
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int GetProfileInt(std::string_view text, std::string_view section, std::string_view key,
                  int defaultValue) {
    return ParseProfileInt(GetProfileString(text, section, key, "", kIntegerCapacity),
                           defaultValue);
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
            lineEnd = FirstBreak(line.End);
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
        out.append(lines[i].Body);
        if (!found.KeyLine && found.SectionLast == i) {
            // The new key goes straight after the line, before any blank lines that follow.
            const std::string_view first = FirstBreak(lines[i].End);
            out.append(first.empty() ? lineEnd : first);
            appendKey(key, first.empty() ? lineEnd : first);
            out.append(lines[i].End.substr(first.size()));
            continue;
        }
        out.append(lines[i].End);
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
