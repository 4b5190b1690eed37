#pragma once
// The manual pages of the window (quenlor) and the simulated box (quenlor-boxsim), from the
// texts their --help prints.
#include <string>

namespace quenlor::docs {

std::string WindowManPage(const std::string& version);
std::string BoxsimManPage(const std::string& version);

}  // namespace quenlor::docs
