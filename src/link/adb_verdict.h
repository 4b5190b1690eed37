#pragma once
// Reading the adb client's own words (did "adb connect" reach the box, did a line's output
// come from adb failing to reach it) and the box's own refusals of a line it was handed. Pure.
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

// The first line of the output in which the box's shell or its tools refused the command: a
// program not found, a right or a file missing, a read-only file system, any error of dd.
// Empty when there is none; a tool's ordinary output (dd's record counts, "Success") is not one.
std::string BoxRefusal(std::string_view output);

// The last non-blank line, without its line end; empty when there is none. The reason kept
// when adb refused a connection.
std::string LastLine(std::string_view output);

}  // namespace quenlor
