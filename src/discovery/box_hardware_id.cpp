#include "discovery/box_hardware_id.h"

#include <cctype>

namespace quenlor {
namespace {

constexpr std::size_t kCidDigits = 32;
// Far more than any SoC prints; a longer "Serial" is not one.
constexpr std::size_t kMaxCpuSerialDigits = 64;

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Hex digits only, at least one of them not zero; lower-cased. Empty otherwise.
std::string HexId(std::string_view text) {
    std::string id;
    bool nonZero = false;
    for (const char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            return {};
        }
        id.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        nonZero = nonZero || c != '0';
    }
    return nonZero ? id : std::string();
}

bool StartsWithNoCase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(word[i]))) {
            return false;
        }
    }
    return true;
}

// "Serial<blanks>: <hex>" and nothing else on the line.
std::string CpuSerial(std::string_view line) {
    constexpr std::string_view kName = "Serial";
    if (!StartsWithNoCase(line, kName)) {
        return {};
    }
    const std::string_view rest = Trimmed(line.substr(kName.size()));
    if (rest.empty() || rest.front() != ':') {
        return {};
    }
    const std::string_view value = Trimmed(rest.substr(1));
    return value.size() > kMaxCpuSerialDigits ? std::string() : HexId(value);
}

}  // namespace

std::string BoxIdLine(const std::string& endpoint) {
    return "adb -s " + endpoint + " shell \"" + kBoxIdShellCommand + "\"";
}

std::string ParseBoxId(std::string_view answer) {
    const std::size_t firstEnd = answer.find('\n');
    const std::string_view cidLine = Trimmed(answer.substr(0, firstEnd));
    if (cidLine.size() == kCidDigits) {
        if (std::string cid = HexId(cidLine); !cid.empty()) {
            return cid;
        }
    }
    if (firstEnd == std::string_view::npos) {
        return {};
    }
    std::string_view rest = answer.substr(firstEnd + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (std::string serial = CpuSerial(Trimmed(rest.substr(0, end))); !serial.empty()) {
            return serial;
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest = rest.substr(end + 1);
    }
    return {};
}

}  // namespace quenlor
