/*
 * Checks the text functions behind the settings file without touching a disk: the whole file goes
 * in as a string, and a value or a whole new text comes out. FindProfileValue locates a key,
 * GetProfileString adds a default and a capacity, ParseProfileInt and GetProfileInt turn the value
 * into a number, and SetProfileString returns the changed text or nullopt when it refuses. Most
 * cases sit in tables whose loop puts the case into the failure message through SCOPED_TRACE. The
 * last test feeds written text back into the reader.
 */
#include "settings/private_profile.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace quenlor {
namespace {

// Tables look for this spelling in texts that also hold other casings; it is also the spelling a
// newly added section header gets.
constexpr const char* kSection = "Quenlor";

// The first line whose name matches decides, with or without an equals sign, which is why a bare
// "TimeOut" hides the "TimeOut=1" below it. A header runs to the last bracket of its line, so
// "[Quenlor]x]" names another section, while "[Other" without a bracket does not end the section
// before it.
TEST(PrivateProfileRead, FindsValuesByTheProfileRules) {
    const struct {
        const char* Name;
        std::string Text;
        const char* Key;
        // nullopt means the key was not found, an empty string means it was found with nothing
        // after the equals sign. The comparison below keeps the two apart, and callers depend on
        // it to choose between default and stored value.
        std::optional<std::string> Value;
    } cases[] = {
        {"plain", "[Quenlor]\nStartIP=10.0.0.1\n", "StartIP", "10.0.0.1"},
        {"key case", "[Quenlor]\nmultiip=2\n", "MultiIP", "2"},
        {"section case", "[qUENLOR]\nMultiIP=2\n", "MultiIP", "2"},
        {"blanks trimmed", "  [ Quenlor ]  \n\t MultiIP \t=  2 \t\n", "MultiIP", "2"},
        {"double quotes", "[Quenlor]\nTimeOut=\" 300 \"\n", "TimeOut", " 300 "},
        {"single quotes", "[Quenlor]\nTimeOut='300'\n", "TimeOut", "300"},
        {"unmatched quotes kept", "[Quenlor]\nTimeOut=\"300'\n", "TimeOut", "\"300'"},
        {"lone quote kept", "[Quenlor]\nTimeOut=\"\n", "TimeOut", "\""},
        {"empty value", "[Quenlor]\nTimeOut=\n", "TimeOut", ""},
        {"equals in value", "[Quenlor]\nTimeOut=a=b\n", "TimeOut", "a=b"},
        {"comment ignored", "[Quenlor]\n;TimeOut=1\n  ; TimeOut=2\n", "TimeOut", std::nullopt},
        {"DOS end-of-file mark and form feed are blanks", "[Quenlor]\x1a\nTimeOut=\f1\x1a\n",
         "TimeOut", "1"},
        {"other section", "[Other]\nTimeOut=1\n[Quenlor]\nx=1\n", "TimeOut", std::nullopt},
        {"key before any section", "TimeOut=1\n[Quenlor]\n", "TimeOut", std::nullopt},
        {"first key wins", "[Quenlor]\nTimeOut=1\nTIMEOUT=2\n", "TimeOut", "1"},
        {"only the first of a repeated section", "[Quenlor]\na=1\n[Other]\n[Quenlor]\nTimeOut=9\n",
         "TimeOut", std::nullopt},
        {"section name up to the last bracket", "[Quenlor]x]\nTimeOut=1\n", "TimeOut",
         std::nullopt},
        {"text after the bracket", "[Quenlor] ; note\nTimeOut=1\n", "TimeOut", "1"},
        {"section without closing bracket is no section", "[Quenlor]\n[Other\nTimeOut=1\n",
         "TimeOut", "1"},
        {"CRLF", "[Quenlor]\r\nTimeOut=300\r\n", "TimeOut", "300"},
        {"bare CR", "[Quenlor]\rMultiIP=0\rTimeOut=300\r", "TimeOut", "300"},
        {"CR inside a line ends it", "[Quenlor]\nx=1\rTimeOut=300\n", "TimeOut", "300"},
        {"no final line end", "[Quenlor]\nTimeOut=300", "TimeOut", "300"},
        {"byte-order mark", "\xEF\xBB\xBF[Quenlor]\nTimeOut=300\n", "TimeOut", "300"},
        {"line without equals", "[Quenlor]\nTimeOut\n", "TimeOut", std::nullopt},
        {"line without equals hides a later one", "[Quenlor]\nTimeOut\nTimeOut=1\n", "TimeOut",
         std::nullopt},
        {"prefix is not the key", "[Quenlor]\nTimeOutX=1\n", "TimeOut", std::nullopt},
        {"empty file", "", "TimeOut", std::nullopt},
        {"key asked with blanks, as a write trims it", "[Quenlor]\nTimeOut=1\n", " TimeOut\t", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FindProfileValue(c.Text, kSection, c.Key), c.Value);
    }
    // Blanks around the requested section name are dropped too, as they are around the key in the
    // last table case.
    EXPECT_EQ(FindProfileValue("[Quenlor]\nTimeOut=1\n", " Quenlor ", "TimeOut"), "1");
}

TEST(PrivateProfileRead, TextsAreCutToCapacityAfterUnquoting) {
    const std::string text =
        "[Quenlor]\nStartIP=192.168.100.255\nEndIP=192.168.100.2550\n"
        "TimeOut=123456789012345678901234\nCurrentIP=\"192.168.100.255\"\n";
    // The address is exactly 15 characters long, so it fits whole.
    EXPECT_EQ(GetProfileString(text, kSection, "StartIP", "d", 15), "192.168.100.255");
    // 16 characters are stored here, and the final 0 is lost.
    EXPECT_EQ(GetProfileString(text, kSection, "EndIP", "d", 15), "192.168.100.255");
    EXPECT_EQ(GetProfileString(text, kSection, "TimeOut", "d", 19), "1234567890123456789");
    // The platform's copy drops the closing quote's place even when the value just fits, and
    // keeps the opening quote's text when the value must be cut.
    EXPECT_EQ(GetProfileString(text, kSection, "CurrentIP", "d", 15), "192.168.100.25");
    // With its quotes the stored value takes 17 characters. Capacity 15 gave 14 of the 15 inside,
    // and 16 is the first capacity that returns them whole.
    EXPECT_EQ(GetProfileString(text, kSection, "CurrentIP", "d", 16), "192.168.100.255");
    // Ten digits against a capacity of 5: a value that has to be cut anyway still fills the full
    // capacity.
    EXPECT_EQ(GetProfileString("[Quenlor]\nx=\"0123456789\"\n", kSection, "x", "d", 5), "01234");
    EXPECT_EQ(GetProfileString(text, kSection, "Missing", "192.168.0.100", 15), "192.168.0.100");
}

TEST(PrivateProfileRead, IntegersParseLikeTheProfileApi) {
    // Parsing skips leading blanks and control characters, takes one sign, then an optional
    // lower-case 0x, 0o or 0b, and stops at the first character that is no digit of that base:
    // "0xfg" gives 15 and "-0x1f" gives -31. A plain leading zero does not mean octal, so "08" is
    // 8. Values beyond the int range stop at INT_MAX or INT_MIN.
    const struct {
        std::string Value;
        int Expected;
    } cases[] = {
        {"7", 7},
        {"+7", 7},
        {"-7", -7},
        {"0", 0},
        {"007", 7},
        {"12abc", 12},
        {"  42  ", 42},
        {"\t\x01 42", 42},
        {"abc", 0},
        {"+", 0},
        {"-", 0},
        {"- 5", 0},
        {"0x10", 16},
        {"-0x1f", -31},
        {"0xfg", 15},
        {"0X10", 0},  // only the lower-case prefixes
        {"0b101", 5},
        {"0o17", 15},
        {"0x", 0},
        {"08", 8},
        {"0x7fffffff", INT_MAX},
        {"0xffffffff", INT_MAX},  // the platform wraps to -1
        {"1.9", 1},
        {"", 55},  // empty gives the default
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"4294967297", INT_MAX},  // never wraps round to a small number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        // 55 matches no other expected result, so it shows that the default is taken for the empty
        // text alone, while "abc" is parsed to 0.
        EXPECT_EQ(ParseProfileInt(c.Value, 55), c.Expected);
    }
    // The quotes are removed before parsing; otherwise the leading quote would end the number at
    // once and give 0.
    EXPECT_EQ(GetProfileInt("[Quenlor]\nreboot=\"7\"\n", kSection, "REBOOT", 0), 7);
    // A key with an empty value gives the default, just like the missing key on the next line.
    EXPECT_EQ(GetProfileInt("[Quenlor]\nreboot=\n", kSection, "reboot", 3), 3);
    EXPECT_EQ(GetProfileInt("[Quenlor]\n", kSection, "reboot", 3), 3);
    // Text that is no number counts as a stored 0, so the default 3 is not used.
    EXPECT_EQ(GetProfileInt("[Quenlor]\nreboot=on\n", kSection, "reboot", 3), 0);
    // Quotes protect the blank from trimming, so the value is not empty and parses to 0; empty
    // quotes in the next check leave nothing and give the default.
    EXPECT_EQ(GetProfileInt("[Quenlor]\nreboot=\" \"\n", kSection, "reboot", 3), 0);
    EXPECT_EQ(GetProfileInt("[Quenlor]\nreboot=\"\"\n", kSection, "reboot", 3), 3);
    // Only the first 29 characters are parsed.
    EXPECT_EQ(
        GetProfileInt("[Quenlor]\nreboot=" + std::string(29, '0') + "5\n", kSection, "reboot", 3),
        0);
}

// A replaced line is rebuilt as name=value with the spelling found in the file, and blanks around
// the name and after the value go: "  multiip = 2 " becomes "multiip=1". A new key goes after the
// last line of its section that is not blank, so the blank lines before the next header stay where
// they are.
TEST(PrivateProfileWrite, ChangesOnlyTheKeyLine) {
    const struct {
        const char* Name;
        std::string Before;
        const char* Key;
        const char* Value;
        std::string After;
    } cases[] = {
        {"new file", "", "MultiIP", "1", "[Quenlor]\nMultiIP=1\n"},
        {"replace in place, spelling kept", "[Quenlor]\n  multiip = 2 \nfilter=0\n", "MultiIP", "1",
         "[Quenlor]\nmultiip=1\nfilter=0\n"},
        {"empty value", "[Quenlor]\nTimeOut=200\n", "TimeOut", "", "[Quenlor]\nTimeOut=\n"},
        {"added after last line of its section", "; top\n[Quenlor]\nMultiIP=1\n\n[Other]\nx=1\n",
         "reboot", "0", "; top\n[Quenlor]\nMultiIP=1\nreboot=0\n\n[Other]\nx=1\n"},
        {"section header only", "[Quenlor]\n", "reboot", "1", "[Quenlor]\nreboot=1\n"},
        {"section appended, others kept", "[Other]\r\nMultiIP=5\r\n", "MultiIP", "1",
         "[Other]\r\nMultiIP=5\r\n[Quenlor]\r\nMultiIP=1\r\n"},
        {"CRLF kept on replace and add", "[Quenlor]\r\nMultiIP=2\r\n", "filter", "1",
         "[Quenlor]\r\nMultiIP=2\r\nfilter=1\r\n"},
        {"no final line end, key last", "[Quenlor]\nMultiIP=2", "MultiIP", "0",
         "[Quenlor]\nMultiIP=0"},
        {"no final line end, key added", "[Quenlor]\nMultiIP=2", "filter", "1",
         "[Quenlor]\nMultiIP=2\nfilter=1\n"},
        {"no final line end, section added", "x", "filter", "1", "x\n[Quenlor]\nfilter=1\n"},
        {"comments and odd lines kept byte for byte",
         "[Quenlor]\n;MultiIP=9\n  weird line  \nMultiIP=2\t\n\n", "MultiIP", "0",
         "[Quenlor]\n;MultiIP=9\n  weird line  \nMultiIP=0\n\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[Quenlor]\nMultiIP=2\n", "MultiIP", "0",
         "\xEF\xBB\xBF[Quenlor]\nMultiIP=0\n"},
        {"first of a repeated key", "[Quenlor]\nreboot=1\nREBOOT=2\n", "reboot", "0",
         "[Quenlor]\nreboot=0\nREBOOT=2\n"},
        {"into the first copy of the section", "[Quenlor]\na=1\n[x]\n[QUENLOR]\nreboot=7\n",
         "reboot", "0", "[Quenlor]\na=1\nreboot=0\n[x]\n[QUENLOR]\nreboot=7\n"},
        {"a line without equals takes the value", "[Quenlor]\n reboot \nreboot=1\n", "reboot", "0",
         "[Quenlor]\nreboot=0\nreboot=1\n"},
        {"bare CR kept", "[Quenlor]\rMultiIP=2\r", "filter", "1",
         "[Quenlor]\rMultiIP=2\rfilter=1\r"},
        {"added before the blank lines after the section", "[Quenlor]\r\nx=1\r\n\r\n[y]\r\n",
         "reboot", "1", "[Quenlor]\r\nx=1\r\nreboot=1\r\n\r\n[y]\r\n"},
        {"value with blanks and quotes kept raw", "", "TimeOut", " '5' ",
         "[Quenlor]\nTimeOut= '5' \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The "\n" passed here matters just for texts without a line end of their own, such as ""
        // and "x"; the CRLF and bare CR cases must continue in the style they already have.
        EXPECT_EQ(SetProfileString(c.Before, kSection, c.Key, c.Value, "\n"), c.After);
    }
}

TEST(PrivateProfileWrite, NewTextUsesTheGivenLineEnd) {
    EXPECT_EQ(SetProfileString("", kSection, "MultiIP", "1", "\r\n"), "[Quenlor]\r\nMultiIP=1\r\n");
}

TEST(PrivateProfileWrite, WhatWouldBreakTheLineStructureIsRefused) {
    // The strings are std::string and not char pointers so that a value can hold a zero byte. Its
    // literal is split in two because "\02" would be read as one octal escape, and the length 3 is
    // given because the zero would otherwise end it.
    const struct {
        std::string Key;
        std::string Value;
    } cases[] = {
        {"TimeOut", "1\n[Quenlor]\nMultiIP=2"},
        {"TimeOut", "1\r2"},
        {"TimeOut", std::string("1\0"
                                "2",
                                3)},
        {"", "1"},
        {"   ", "1"},
        {"a=b", "1"},
        {";x", "1"},
        {"[x", "1"},
        {"a\nb", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key + "|" + c.Value);
        // The section already exists in the text, so the refusal comes from key or value alone.
        // Written anyway, "a=b" would be read back as key "a" with value "b=1", and ";x" as a
        // comment.
        EXPECT_EQ(SetProfileString("[Quenlor]\n", kSection, c.Key, c.Value, "\n"), std::nullopt);
    }
}

TEST(PrivateProfileWrite, WrittenValuesReadBack) {
    std::string text = "[Other]\nTimeOut=x\n";
    for (const char* value : {"200", "", "1234567890123456789", "0.0.0.0"}) {
        // The result becomes the next input: the first round appends the section after [Other],
        // the later ones replace the line. value() throws if a write is refused, which fails the
        // test.
        text = SetProfileString(text, kSection, "TimeOut", value, "\n").value();
        EXPECT_EQ(FindProfileValue(text, kSection, "timeout"), value);
    }
    // The key of the same name in the section before it went through four writes unchanged.
    EXPECT_EQ(FindProfileValue(text, "Other", "TimeOut"), "x");
}

}  // namespace
}  // namespace quenlor
