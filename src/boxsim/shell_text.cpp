#include "shell_text.h"

#include "box_layout.h"

namespace quenlor::boxsim {

std::string MapBoxPaths(std::string_view command, std::string_view boxDir) {
    static constexpr std::string_view kPrefixes[] = {kBoxDevBlock, kBoxSysClass, kBoxDataLocal,
                                                     kBoxSysBlock, kBoxCpuInfo};
    std::string out;
    out.reserve(command.size());
    std::size_t i = 0;
    while (i < command.size()) {
        bool mapped = false;
        for (const std::string_view prefix : kPrefixes) {
            if (command.substr(i, prefix.size()) == prefix) {
                out.append(boxDir);
                out.append(prefix);
                i += prefix.size();
                mapped = true;
                break;
            }
        }
        if (!mapped) {
            out.push_back(command[i++]);
        }
    }
    return out;
}

std::string ToTerminalOutput(std::string_view output) {
    std::string out;
    out.reserve(output.size() + output.size() / 16);
    for (const char c : output) {
        if (c == '\n') {
            out.push_back('\r');
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace quenlor::boxsim
