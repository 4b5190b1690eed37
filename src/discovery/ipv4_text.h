#pragma once
// Dotted IPv4 text as an operator types it. Pure.
#include <optional>
#include <string_view>

#include "discovery/scan_plan.h"

namespace quenlor {

// Four decimal numbers 0..255 (one to three digits each) joined by dots, nothing else: no
// blanks, signs or port, since the text ends up inside adb's arguments.
std::optional<Ipv4Numbers> ParseIpv4(std::string_view text);

}  // namespace quenlor
