#include "link/adb_verdict.h"

#include <array>
#include <vector>

namespace quenlor {
namespace {

std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    return line;
}

std::vector<std::string_view> Lines(std::string_view output) {
    std::vector<std::string_view> lines;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        lines.push_back(Trimmed(output.substr(0, end)));
        if (end == std::string_view::npos) {
            break;
        }
        output.remove_prefix(end + 1);
    }
    return lines;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// What the adb client prints, on a line of its own, when the server could not hand a line
// to the box. Matched at the start of a line only.
constexpr std::array<std::string_view, 12> kClientErrors = {
    "error: device offline",
    "error: no devices/emulators found",
    "error: no devices found",
    "error: no emulators found",
    "error: more than one device",
    "error: device unauthorized",
    "error: device still authorizing",
    "error: device still connecting",
    "error: closed",
    "error: protocol fault",
    "error: cannot connect to daemon",
    "adb: error: ",
};

bool IsClientError(std::string_view line) {
    for (std::string_view known : kClientErrors) {
        if (StartsWith(line, known)) {
            return true;
        }
    }
    // "error: device 'SERIAL' not found", as adb names the box it was asked for.
    return StartsWith(line, "error: device '") && line.size() > 25 &&
           line.substr(line.size() - 11) == "' not found";
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// How a box's shell and tools word a refusal (mksh, toybox and busybox alike). The shell
// names the missing program before the phrase, so "not found" counts only as a line's end
// after a colon; a vendor tool saying "key not found, created" is its ordinary output.
struct Refusal {
    enum class Where { LineEnd, Anywhere, LineStart };
    Where At;
    std::string_view Text;
};

constexpr std::array<Refusal, 7> kBoxRefusals = {{
    {Refusal::Where::LineEnd, ": not found"},
    {Refusal::Where::LineEnd, ": inaccessible or not found"},
    {Refusal::Where::LineEnd, ": command not found"},
    {Refusal::Where::Anywhere, "Permission denied"},
    {Refusal::Where::Anywhere, "Read-only file system"},
    {Refusal::Where::Anywhere, "No such file or directory"},
    {Refusal::Where::LineStart, "dd: "},
}};

bool IsBoxRefusal(std::string_view line) {
    for (const Refusal& refusal : kBoxRefusals) {
        switch (refusal.At) {
            case Refusal::Where::LineEnd:
                if (EndsWith(line, refusal.Text)) {
                    return true;
                }
                break;
            case Refusal::Where::Anywhere:
                if (line.find(refusal.Text) != std::string_view::npos) {
                    return true;
                }
                break;
            case Refusal::Where::LineStart:
                if (StartsWith(line, refusal.Text)) {
                    return true;
                }
                break;
        }
    }
    return false;
}

struct Clue {
    std::string_view Text;  // lower case; looked for anywhere in the words
    AdbFault Means;
};

// adb's words are those of its client and server; the box's those of mksh, toybox and
// busybox. The first clue found decides, so adb's words about the link go before the shell's.
constexpr std::array<Clue, 23> kClues = {{
    {"cannot connect to daemon", AdbFault::NotStarted},
    {"unauthorized", AdbFault::Unauthorized},
    {"still authorizing", AdbFault::Unauthorized},
    {"failed to authenticate", AdbFault::Unauthorized},
    {"timed out", AdbFault::NoAnswer},
    {"timeout", AdbFault::NoAnswer},
    {"offline", AdbFault::LinkLost},
    {"error: closed", AdbFault::LinkLost},
    {"connection reset", AdbFault::LinkLost},
    {"protocol fault", AdbFault::LinkLost},
    {"no devices", AdbFault::LinkLost},
    {"no emulators", AdbFault::LinkLost},
    {"still connecting", AdbFault::LinkLost},
    {"error: device '", AdbFault::LinkLost},  // "error: device 'ADDRESS:PORT' not found"
    {"connection refused", AdbFault::LinkLost},
    {"failed to connect", AdbFault::LinkLost},
    {"unable to connect", AdbFault::LinkLost},
    {"permission denied", AdbFault::NoRights},
    {"read-only file system", AdbFault::NoRights},
    {": not found", AdbFault::MissingOnBox},
    {"inaccessible or not found", AdbFault::MissingOnBox},
    {"command not found", AdbFault::MissingOnBox},
    {"no such file or directory", AdbFault::MissingOnBox},
}};

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

}  // namespace

AdbFault FaultOf(std::string_view words) {
    const std::string lower = AsciiLower(words);
    for (const Clue& clue : kClues) {
        if (lower.find(clue.Text) != std::string::npos) {
            return clue.Means;
        }
    }
    return AdbFault::None;
}

bool AdbSaysConnected(std::string_view output, std::string_view endpoint) {
    for (std::string_view line : Lines(output)) {
        if (StartsWith(line, "already ")) {
            line.remove_prefix(8);
        }
        if (StartsWith(line, "connected to ") && line.substr(13) == endpoint) {
            return true;
        }
    }
    return false;
}

std::string AdbClientError(std::string_view output) {
    for (std::string_view line : Lines(output)) {
        if (IsClientError(line)) {
            return std::string(line);
        }
    }
    return {};
}

std::string BoxRefusal(std::string_view output) {
    for (std::string_view line : Lines(output)) {
        if (IsBoxRefusal(line)) {
            return std::string(line);
        }
    }
    return {};
}

std::string LastLine(std::string_view output) {
    const std::vector<std::string_view> lines = Lines(output);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!it->empty()) {
            return std::string(*it);
        }
    }
    return {};
}

}  // namespace quenlor
