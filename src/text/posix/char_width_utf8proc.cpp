// utf8proc carries Unicode's East Asian Width and general categories in the version Debian
// keeps current; a table of our own would age.
#include <utf8proc.h>

#include "text/char_width.h"

namespace quenlor {

int CharWidth(char32_t c) {
    const auto codePoint = static_cast<utf8proc_int32_t>(c);
    if (!utf8proc_codepoint_valid(codePoint)) {
        return 1;
    }
    return utf8proc_charwidth(codePoint);
}

}  // namespace quenlor
