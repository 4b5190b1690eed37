#include "link/command_line.h"

namespace quenlor {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = commandLine.size();
    // A line that starts with blanks still names its program by the first word.
    while (i < n && IsBlank(commandLine[i])) {
        ++i;
    }
    if (i == n) {
        return words;
    }

    // The program name: quotes group and vanish, backslashes are plain characters (a file
    // name never needs to escape a quote).
    std::string program;
    bool inQuotes = false;
    while (i < n && (inQuotes || !IsBlank(commandLine[i]))) {
        if (commandLine[i] == '"') {
            inQuotes = !inQuotes;
        } else {
            program.push_back(commandLine[i]);
        }
        ++i;
    }
    words.push_back(std::move(program));

    // The arguments, as the C runtime splits them.
    for (;;) {
        while (i < n && IsBlank(commandLine[i])) {
            ++i;
        }
        if (i == n) {
            break;
        }
        std::string word;
        inQuotes = false;
        for (;;) {
            size_t backslashes = 0;
            while (i < n && commandLine[i] == '\\') {
                ++backslashes;
                ++i;
            }
            bool copy = true;
            if (i < n && commandLine[i] == '"') {
                if (backslashes % 2 == 0) {
                    if (inQuotes && i + 1 < n && commandLine[i + 1] == '"') {
                        ++i;  // "" inside quotes: one literal quote, still quoted
                    } else {
                        copy = false;
                        inQuotes = !inQuotes;
                    }
                }
                backslashes /= 2;
            }
            word.append(backslashes, '\\');
            if (i == n || (!inQuotes && IsBlank(commandLine[i]))) {
                break;
            }
            if (copy) {
                word.push_back(commandLine[i]);
            }
            ++i;
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string AdbShellCommand(std::string_view commandLine) {
    std::string command;
    bool afterShell = false;
    bool first = true;
    for (const std::string& arg : SplitCommandLine(commandLine)) {
        if (afterShell) {
            command += first ? "" : " ";
            command += arg;
            first = false;
        } else if (arg == "shell") {
            afterShell = true;
        }
    }
    return command;
}

}  // namespace quenlor
