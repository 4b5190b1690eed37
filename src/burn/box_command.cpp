#include "burn/box_command.h"

#include <algorithm>
#include <charconv>

namespace quenlor {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// echo -e's escapes as mksh reads them; "\c" ends the output.
std::string UnescapeEcho(std::string_view text, bool& stop) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        switch (c) {
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'e':
                out += '\x1b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            case '\\':
                out += '\\';
                break;
            case 'c':
                stop = true;
                return out;
            case 'x': {
                int value = 0;
                int digits = 0;
                while (digits < 2 && i + 1 < text.size() && HexValue(text[i + 1]) >= 0) {
                    value = value * 16 + HexValue(text[++i]);
                    ++digits;
                }
                if (digits == 0) {
                    out += "\\x";
                } else {
                    out += static_cast<char>(value);
                }
                break;
            }
            case '0': {
                int value = 0;
                for (int digits = 0;
                     digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7';
                     ++digits) {
                    value = value * 8 + (text[++i] - '0');
                }
                out += static_cast<char>(value);
                break;
            }
            default:
                out += '\\';
                out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<BoxPipeline> ParseBoxPipeline(std::string_view command) {
    BoxPipeline pipeline;
    pipeline.Stages.emplace_back();
    bool redirectNext = false;
    std::size_t i = 0;
    const std::size_t n = command.size();
    for (;;) {
        while (i < n && IsBlank(command[i])) {
            ++i;
        }
        if (i == n) {
            break;
        }
        const char c = command[i];
        if (c == '|' || c == '>') {
            if (redirectNext || !pipeline.RedirectTo.empty() ||
                (i + 1 < n && (command[i + 1] == '|' || command[i + 1] == '>'))) {
                return std::nullopt;
            }
            if (c == '|') {
                if (pipeline.Stages.back().Words.empty()) {
                    return std::nullopt;
                }
                pipeline.Stages.emplace_back();
            } else {
                redirectNext = true;
            }
            ++i;
            continue;
        }
        std::string word;
        while (i < n && !IsBlank(command[i])) {
            const char d = command[i];
            if (d == '|' || d == '>' || d == ';' || d == '&' || d == '<') {
                if (d != '|' && d != '>') {
                    return std::nullopt;
                }
                break;
            }
            if (d == '\'') {
                const std::size_t end = command.find('\'', i + 1);
                if (end == std::string_view::npos) {
                    return std::nullopt;
                }
                word.append(command.substr(i + 1, end - i - 1));
                i = end + 1;
            } else if (d == '"') {
                ++i;
                while (i < n && command[i] != '"') {
                    if (command[i] == '\\' && i + 1 < n &&
                        std::string_view("\"\\$`").find(command[i + 1]) != std::string_view::npos) {
                        ++i;
                    }
                    word += command[i++];
                }
                if (i == n) {
                    return std::nullopt;
                }
                ++i;
            } else if (d == '\\') {
                // A backslash at the very end escapes nothing: the word ends with the text.
                if (i + 1 < n) {
                    word += command[i + 1];
                }
                i = std::min(i + 2, n);
            } else {
                word += d;
                ++i;
            }
        }
        if (redirectNext) {
            pipeline.RedirectTo = std::move(word);
            redirectNext = false;
        } else if (!pipeline.RedirectTo.empty()) {
            return std::nullopt;  // words after the redirection: not a form the recipes use
        } else {
            pipeline.Stages.back().Words.push_back(std::move(word));
        }
    }
    if (redirectNext || pipeline.Stages.back().Words.empty()) {
        return std::nullopt;
    }
    return pipeline;
}

std::optional<std::string> EchoOutput(const BoxStage& stage) {
    if (stage.Words.empty() || stage.Words.front() != "echo") {
        return std::nullopt;
    }
    bool newline = true;
    bool escapes = false;
    std::size_t first = 1;
    // Only words made of n, e and E after the dash are options, as in mksh.
    for (; first < stage.Words.size(); ++first) {
        const std::string& word = stage.Words[first];
        if (word.size() < 2 || word[0] != '-' ||
            word.find_first_not_of("neE", 1) != std::string::npos) {
            break;
        }
        for (const char flag : word.substr(1)) {
            newline = newline && flag != 'n';
            escapes = flag == 'e' ? true : (flag == 'E' ? false : escapes);
        }
    }
    std::string text;
    for (std::size_t i = first; i < stage.Words.size(); ++i) {
        text += (i > first ? " " : "") + stage.Words[i];
    }
    bool stop = false;
    if (escapes) {
        text = UnescapeEcho(text, stop);
    }
    if (newline && !stop) {
        text += '\n';
    }
    return text;
}

std::optional<unsigned long long> ShellNumber(std::string_view text) {
    bool arithmetic = false;
    if (text.size() > 5 && text.substr(0, 3) == "$((" && text.substr(text.size() - 2) == "))") {
        text = text.substr(3, text.size() - 5);
        arithmetic = true;
    }
    int base = 10;
    if (arithmetic && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    } else if (arithmetic && text.size() > 1 && text[0] == '0') {
        base = 8;
    }
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace quenlor
