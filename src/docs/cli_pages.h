#pragma once
// quenlor-cli's manual page and bash completion, read off its CLI::App: every verb, option,
// value list and exit code comes from the program's own tables, so a verb added there shows
// up in both without a word written twice.
#include <CLI/CLI.hpp>

#include <string>

namespace quenlor::docs {

// date: the .TH date, YYYY-MM-DD.
std::string CliManPage(const CLI::App& app, const std::string& version, const std::string& date);
std::string CliCompletion(const CLI::App& app);

}  // namespace quenlor::docs
