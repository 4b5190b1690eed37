#pragma once
// Splitting a Windows command line into an argument vector, as CreateProcess reads the
// program name and as the Microsoft C runtime splits the rest. Pure; used on every platform.
#include <string>
#include <string_view>
#include <vector>

namespace quenlor {

std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The command a box's shell runs for an "adb ... shell ARGS" line: adb joins the arguments
// after "shell" with blanks. Empty when the line has no "shell".
std::string AdbShellCommand(std::string_view commandLine);

}  // namespace quenlor
