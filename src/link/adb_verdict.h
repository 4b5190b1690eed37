#pragma once
// Reading the adb client's own words (did "adb connect" reach the box, did a line's output
// come from adb failing to reach it) and the box's own refusals of a line it was handed. Pure.
#include <string>
#include <string_view>

namespace quenlor {

// What the adb client's or the box shell's own words say went wrong. Judged once, where adb's
// output is read; the burn turns it into its failure cause (burn/burn_failure.h).
enum class AdbFault {
    None,          // no words that say more than "it failed"
    Stopped,       // the caller ended the adb call in flight
    NotStarted,    // the adb client or its server could not be started
    Unauthorized,  // the box wants this host's key accepted on its screen
    NoAnswer,      // a time limit ran out, ours or adb's
    LinkLost,      // adb lost the box, or never had it
    NoRights,      // the box's shell may not write there
    MissingOnBox,  // a program, file or partition the recipe names is not on the box
};

// What a line of adb's (AdbClientError, LastLine of "adb connect") or of the box's shell
// (BoxRefusal) says, by the words those programs print; None for any other text.
AdbFault FaultOf(std::string_view words);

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
