#pragma once
// Terminal columns of one code point from the platform's Unicode data: 2 for East Asian wide
// and fullwidth characters and emoji, 0 for combining marks and other zero-width characters,
// else 1. Internal to src/text.

namespace quenlor {

int CharWidth(char32_t c);

}  // namespace quenlor
