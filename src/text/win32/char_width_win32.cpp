// Windows' own character types: no utf8proc for mingw-w64 in Debian. Ideographs, kana and
// fullwidth forms count two, nonspacing marks none. Emoji count one here, as the classic
// console draws them.
#include <windows.h>

#include "text/char_width.h"

namespace quenlor {

int CharWidth(char32_t c) {
    wchar_t units[2];
    int count = 1;
    if (c >= 0x10000) {
        units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        count = 2;
    } else {
        units[0] = static_cast<wchar_t>(c);
    }
    WORD types[2] = {0, 0};
    if (!GetStringTypeW(CT_CTYPE3, units, count, types)) {
        return 1;
    }
    if ((types[0] & C3_NONSPACING) != 0) {
        return 0;
    }
    if ((types[0] & (C3_FULLWIDTH | C3_IDEOGRAPH | C3_KATAKANA | C3_HIRAGANA)) != 0 ||
        (c >= 0x20000 && c <= 0x3FFFD)) {
        return 2;
    }
    return 1;
}

}  // namespace quenlor
