#pragma once
// What the serial field lets the operator type or paste. Pure, shared by every view.
#include <optional>
#include <string>
#include <string_view>

namespace quenlor::ui {

// The text to insert, in upper case, or nothing when it must be refused as a whole. Typed
// text must be hexadecimal digits only; pasted text is first trimmed of blanks and line ends
// at both ends, so a serial copied from a list or a mail goes in as one piece.
std::optional<std::string> AcceptSerialInput(std::string_view text, bool pasted);

// The serial a line of the serial list stands for, as the pool reads it: blanks and line ends
// at both ends dropped.
std::string ListedSerial(std::string_view line);

}  // namespace quenlor::ui
