#pragma once
// The manual pages of the window (quenlor) and the simulated box (quenlor-boxsim), from the
// texts their --help prints.
#include <string>

namespace quenlor::docs {

// date: the .TH date, YYYY-MM-DD.
std::string WindowManPage(const std::string& version, const std::string& date);
std::string BoxsimManPage(const std::string& version, const std::string& date);

}  // namespace quenlor::docs
