#pragma once
// The private-profile (INI) rules of the Windows profile API, as pure functions over the
// file's text, so config.ini reads and writes the same on every platform.
//
// Reading: section and key names match without regard to ASCII case; the first matching key
// of any section with the name wins; names and values lose surrounding blanks; a value in
// matching single or double quotes loses them; lines starting with ';' are comments; a
// UTF-8 byte-order mark before the first line is ignored.
// Writing: an existing key's line is rewritten in place (keeping its spelling and line end), a
// missing key goes after the last non-blank line of its section, a missing section is appended;
// every other byte of the text is kept.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quenlor {

// The value of the key, trimmed and unquoted, or nothing when the section or key is missing.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// Text read into a buffer of capacity + 1 characters: the value cut to its first `capacity`
// characters, or the default when the key is missing.
std::string GetProfileString(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t capacity);

// The integer at the start of a value: leading blanks skipped, an optional sign, then decimal
// digits. An empty value gives the default; a value that does not start with a number gives 0.
// A number beyond the range of int is held at INT_MAX or INT_MIN rather than wrapping, so a
// stray long value cannot turn into a small valid one.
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
