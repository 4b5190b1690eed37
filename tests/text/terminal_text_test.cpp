/*
 * Passes byte strings through EscapeForTerminal, JsonStringLiteral and DisplayWidth and compares
 * each complete result with a table. The first two tests share one input/output pair type, while
 * the width table pairs text with a column count. Malformed UTF-8 separates the three functions: a
 * bad byte is spelt out as \xNN, replaced by U+FFFD, or counted as one column.
 */
#include "text/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quenlor {
namespace {

struct Case {
    std::string In;
    std::string Out;
};

TEST(EscapeForTerminal, WritesEveryUnsafeCharacterAsAnEscape) {
    // A hex escape in a literal takes in every hex digit that follows, so "\x9b" must be closed
    // before "31m". The NUL case passes its length, since a plain C string would end at the NUL.
    const Case cases[] = {
        {"MAG322 机顶盒 é", "MAG322 机顶盒 é"},
        {"a\\b", "a\\\\b"},
        {"\r\n\t", "\\r\\n\\t"},
        {"\x1b[2J\x07\x08\x01", "\\x1b[2J\\x07\\x08\\x01"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {std::string("\0z", 2), "\\x00z"},
        {"\x7f", "\\x7f"},
        {"\xc2\x80\xc2\x9b"
         "31m\xc2\x9f",
         "\\u0080\\u009b31m\\u009f"},
        {"\xe2\x80\xaegnp.exe", "\\u202egnp.exe"},
        {"\xe2\x80\xaa\xe2\x80\xac\xe2\x81\xa6\xe2\x81\xa9", "\\u202a\\u202c\\u2066\\u2069"},
        {"\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f", "\\u061c\\u200e\\u200f"},
        // Raw C1 bytes and other malformed UTF-8 as bytes, never passed through.
        {"\x9b"
         "31m",
         "\\x9b31m"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong "/"
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\xe6\x9c", "\\xe6\\x9c"},                    // cut short
        {"\xf0\x9f\x93\xba", "\xf0\x9f\x93\xba"},      // an emoji is text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(EscapeForTerminal(c.In), c.Out);
    }
}

TEST(JsonStringLiteral, IsValidUtf8AndKeepsTheValueForAParser) {
    const Case cases[] = {
        {"机顶盒 \"Q\"", "\"机顶盒 \\\"Q\\\"\""},
        {"a\\b\r\n\t\x01\x1f\x7f", "\"a\\\\b\\r\\n\\t\\u0001\\u001f\\u007f\""},
        {"\xc2\x9b\xe2\x80\xae", "\"\\u009b\\u202e\""},
        {"ok\xff"
         "x\xc3",
         "\"ok\xef\xbf\xbdx\xef\xbf\xbd\""},
        {"\x9b", "\"\xef\xbf\xbd\""},
        {"\xf0\x9f\x93\xba", "\"\xf0\x9f\x93\xba\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(JsonStringLiteral(c.In), c.Out);
    }
}

TEST(DisplayWidth, CountsTerminalColumns) {
    // Neither bytes nor code points give the width: 机顶盒 is nine bytes and three characters but six
    // columns, and e with its combining accent is two code points in one column.
    const struct {
        std::string Text;
        std::size_t Width;
    } cases[] = {
        {"MAG322", 6},
        {"机顶盒", 6},
        {"ＡＢ", 4},       // fullwidth forms
        {"e\xcc\x81", 1},  // e and a combining acute accent
#ifndef _WIN32             // Windows' character types know no emoji, nor Hangul's width
        {"\xf0\x9f\x93\xba", 2},
        {"\xea\xb0\x80", 2},
#endif
        {"\xff", 1},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(DisplayWidth(c.Text), c.Width);
    }
}

}  // namespace
}  // namespace quenlor
