#pragma once
// Text that came from outside (a box's answers, a file's lines, a stored setting) on its way
// to a terminal or a parser. One rule decides which characters must never reach either raw:
// they could move the cursor, retitle the window, clear the screen or reorder what the
// operator reads. Pure.
#include <cstddef>
#include <string>
#include <string_view>

namespace quenlor {

// C0 controls, DEL, C1 controls (U+0080..U+009F, U+009B being a one-character CSI), and the
// invisible marks that reorder text: the bidirectional embeddings, overrides and isolates
// (U+202A..U+202E, U+2066..U+2069) and the direction marks U+061C, U+200E, U+200F.
bool IsUnsafeForTerminal(char32_t c);

// One step over UTF-8: the code point at the front of text and the bytes it takes, or no
// code point and one byte when the front is not a well-formed sequence (overlong forms,
// surrogates and values past U+10FFFF included). text must not be empty.
struct Utf8Step {
    bool Valid = false;
    char32_t CodePoint = 0;
    std::size_t Length = 1;
};
Utf8Step DecodeUtf8(std::string_view text);

// Appends the code point as UTF-8 (one to four bytes).
void AppendUtf8(std::string& out, char32_t c);

// A value on one terminal line: "\\" as "\\\\"; CR, LF and TAB as "\\r", "\\n", "\\t"; other
// unsafe characters below U+0080 as "\\x1b", from U+0080 on as "\\u009b" or "\\u202e"; bytes
// that are not well-formed UTF-8 as "\\xff". Everything else passes unchanged, so the result
// is valid UTF-8 and reads back unambiguously.
std::string EscapeForTerminal(std::string_view value);

// A JSON string literal, quotes included, that is always valid UTF-8: bytes that are not
// well-formed UTF-8 become U+FFFD; the unsafe characters, quote and backslash are written as
// JSON escapes, so a parser still reads the value the box sent.
std::string JsonStringLiteral(std::string_view value);

// Columns a text takes in a terminal: East Asian wide and fullwidth characters and emoji
// count two, combining marks and other zero-width characters none. Meant for escaped text;
// a byte that is not well-formed UTF-8 counts one.
std::size_t DisplayWidth(std::string_view text);

}  // namespace quenlor
