#pragma once
// How a getprop reply becomes a record's text. Pure.
#include <string>

namespace quenlor {

// A Windows adb client hands a box's line end on as "\r\r\n"; a POSIX client passes it
// through as "\r\n" or "\n". So the reply's own line end is dropped on either, while a line
// end inside the value (or an extra one) is kept.
#ifdef _WIN32
inline constexpr bool kClientPassesLineEnds = false;
#else
inline constexpr bool kClientPassesLineEnds = true;
#endif

// Removes every "\r\r\n"; when dropFinalLineEnd is set, afterwards also one "\r\n" or "\n"
// at the very end. Every other "\r" and "\n" stays.
std::string CleanPropertyText(const std::string& output,
                              bool dropFinalLineEnd = kClientPassesLineEnds);

}  // namespace quenlor
