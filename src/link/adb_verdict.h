#pragma once
// Reading the adb client's own words: did "adb connect" reach the box, and did a line's
// output come from adb failing to reach it rather than from the box's shell. Pure.
#include <string>
#include <string_view>

namespace quenlor {

// True when a line of the output is "connected to ENDPOINT" or "already connected to
// ENDPOINT" for exactly this "ADDRESS:PORT".
bool AdbSaysConnected(std::string_view output, std::string_view endpoint);

// The first line of the output that the adb client printed because it could not reach the
// box ("error: device offline", "error: closed", "adb: error: ..."); empty when there is
// none. What the box's shell prints ("dd: ...", "sh: ...") is never taken for one.
std::string AdbClientError(std::string_view output);

// The last non-blank line, without its line end; empty when there is none. The reason kept
// when adb refused a connection.
std::string LastLine(std::string_view output);

}  // namespace quenlor
