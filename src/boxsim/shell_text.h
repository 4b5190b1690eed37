#pragma once
// Text rules of the box's shell service: where box paths land on this machine, and how the
// output looks after the pseudo-terminal a box's legacy shell service runs under.
#include <string>
#include <string_view>

namespace quenlor::boxsim {

// Every "/dev/block/", "/sys/class/" and "/data/local" in the command text, wherever it
// stands, is redirected into the box's folder, so a command cannot reach the machine's own
// devices. Text inserted by one replacement is never replaced again.
std::string MapBoxPaths(std::string_view command, std::string_view boxDir);

// Every "\n" becomes "\r\n", as a terminal's output processing does (also after a "\r").
std::string ToTerminalOutput(std::string_view output);

}  // namespace quenlor::boxsim
