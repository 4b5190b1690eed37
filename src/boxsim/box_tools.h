#pragma once
// The box's firmware tools. The simulator links them into each box's bin folder under the
// tools' names; started under such a name, the program plays that tool for the box named in
// the environment (kBoxDirVariable).
#include <string>
#include <vector>

namespace quenlor::boxsim {

// True when a program started as `name` should play a box tool.
bool IsBoxTool(const std::string& name);

// Plays tool `name` with its arguments; returns its exit status. Some tools replace the
// process with a real program (busybox applets, ls, dd) and return only when that fails.
int RunBoxTool(const std::string& name, const std::vector<std::string>& args);

}  // namespace quenlor::boxsim
