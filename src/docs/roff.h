#pragma once
// Text into man(7) source: what a program's help says, safe for groff. Pure.
#include <string>

namespace quenlor::docs {

// Backslashes, hyphens (as \-, so they copy as the minus signs options need) and a line
// that would start a request (a leading . or ') made literal.
std::string RoffText(const std::string& text);

// "--ledger TEXT" as bold option names and italic values.
std::string RoffOption(const std::string& names, const std::string& value);

}  // namespace quenlor::docs
