#pragma once
// The private-profile (INI) rules of the Windows profile API, as pure functions over the
// file's text, so config.ini reads and writes the same on every platform.
//
// Reading: lines end at any CR or LF (CR LF, LF, and a bare CR of old Mac files); section and
// key names match without regard to ASCII case; only the first section with the name counts,
// and in it the first line with the key, also one without '=' (which reads as missing); a
// section name runs to the last ']' of its line; names and values lose surrounding blanks (C's
// white space and the DOS end-of-file mark); a value in matching single or double quotes loses
// them; a UTF-8 byte-order mark before the first line is ignored.
// Writing: an existing key's line is rewritten in place (keeping its spelling and line end), a
// missing key goes after the last non-blank line of the first section with the name, a missing
// section is appended; every other byte of the text is kept.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quenlor {

// The value of the key, trimmed and unquoted, or nothing when the section or key is missing.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// Text read into a buffer of capacity + 1 characters, as the platform copies it: the value
// (or the default when the key is missing) cut to its first `capacity` characters; matching
// quotes go only when the value fits, and then the closing quote's place is lost too.
std::string GetProfileString(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t capacity);

// The integer at the start of a value: leading blanks and control characters skipped, an
// optional sign, then digits, hexadecimal after "0x", octal after "0o", binary after "0b".
// An empty value gives the default; a value that does not start with a number gives 0; a key
// reads only its value's first 29 characters, as the platform's buffer holds. A number beyond
// the range of int is held at INT_MAX or INT_MIN where the platform wraps it round, so a stray
// long value cannot turn into a small valid one.
int ParseProfileInt(std::string_view value, int defaultValue);
int GetProfileInt(std::string_view text, std::string_view section, std::string_view key,
                  int defaultValue);

// The whole text after writing key=value into the section, or nothing when the section, key
// or value cannot be stored as one line (line breaks or zero bytes, a key that is empty or
// holds '=' or starts like a comment or section). `newLineEnd` ends lines in a text that has
// none yet; otherwise the text's own line end is used.
std::optional<std::string> SetProfileString(std::string_view text, std::string_view section,
                                            std::string_view key, std::string_view value,
                                            std::string_view newLineEnd);

}  // namespace quenlor
