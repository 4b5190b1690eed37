/*
 * Builds the config files, each with one key and value to write, on which two readers and writers
 * of the format are compared. One set is a fixed table in which each entry aims at a named quirk;
 * the other is assembled at random, line by line, from valid pieces and near misses. Random text
 * is made as single bytes first and turned into UTF-16 last. All random choices come from one
 * seeded engine, so a seed stands for a whole series of files.
 */
#include "profile_cases.h"

#include <random>

namespace quenlor::oracle {

namespace {

// Little-endian or big-endian UTF-16 with its byte-order mark, for ASCII text.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        // The two-character lists keep the zero byte, at which a C string would end. '[' becomes
        // 5B 00 in little-endian order and 00 5B in big-endian order.
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
}

// Order and length matter: Line() takes positions 0, 4, 5 and 7 as the integer keys, and the draws
// below assume eight entries.
const char* const kKeys[] = {"MultiIP", "StartIP", "EndIP",     "TimeOut",
                             "reboot",  "filter",  "CurrentIP", "CurrentModel"};

// Makes one case per call of Next. Every draw advances the shared engine, so a case depends on all
// draws made before it; adding, removing or reordering a draw changes the cases that follow, even
// for the same seed.
class Generator {
  public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    ProfileCase Next(int index) {
        ProfileCase c;
        c.Name = "generated " + std::to_string(index);
        const int style = Pick(4);  // CR LF, LF, CR, mixed
        const int lines = 1 + Pick(14);
        std::string text;
        if (Pick(8) == 0) {
            text += "\xEF\xBB\xBF";
        }
        for (int i = 0; i < lines; ++i) {
            text += Line();
            // The last line goes without a line end one time in four, to cover files that stop in
            // the middle of a line. Under style 3 each line end is drawn anew.
            if (i + 1 < lines || Pick(4) != 0) {
                text += LineEnd(style == 3 ? Pick(3) : style);
            }
        }
        const int encoding = Pick(10);
        // Two draws in ten give UTF-16 and the rest leave the bytes alone. A UTF-8 mark drawn
        // above is widened like any other bytes, so such a file carries both marks.
        c.Bytes = encoding == 0 ? Utf16(text, false) : encoding == 1 ? Utf16(text, true) : text;
        c.Key = Case(kKeys[Pick(8)]);
        if (Pick(6) == 0) {
            c.Key = " " + c.Key + "\t";
        }
        const char* const values[] = {"0", "1", "2", "", "200", "192.168.1.20", "0.0.0.0", "17"};
        c.Value = values[Pick(8)];
        return c;
    }

  private:
    // Both bounds are inclusive, so the result runs from 0 to n - 1 and n must be at least 1.
    // Callers pass table sizes as plain numbers, which must change together with the tables.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::string Blanks() {
        // Repeated entries act as weights: three of the nine are empty, so a third of the draws
        // add nothing.
        static const char* const blanks[] = {"", "", "", " ", "  ", "\t", " \t ", "\x1a", "\v"};
        return blanks[Pick(9)];
    }

    std::string LineEnd(int style) {
        static const char* const ends[] = {"\r\n", "\n", "\r"};
        return ends[style];
    }

    // The name in some letter case.
    std::string Case(std::string name) {
        // 0 keeps the name, 1 raises it, 2 lowers it, and 3 raises each letter on an even chance
        // and leaves the others as they were.
        const int how = Pick(4);
        for (char& c : name) {
            if (how == 1 || (how == 3 && Pick(2) == 0)) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            } else if (how == 2) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        return name;
    }

    std::string Section() {
        static const char* const names[] = {"Quenlor",  "Quenlor", "Quenlor",  "Other",
                                            "Quenlorx", "",        "Quen lor", "x]y"};
        std::string line = Blanks() + "[" + Blanks() + Case(names[Pick(8)]) + Blanks();
        // Five draws in eight close the header normally. With the name "x]y" even those hold two
        // brackets, which tests where the name is taken to end.
        switch (Pick(8)) {
            case 0:
                return line;  // no closing bracket
            case 1:
                return line + "] ; note";
            case 2:
                return line + "]]";
            default:
                return line + "]" + Blanks();
        }
    }

    std::string Digits(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += static_cast<char>('0' + Pick(10));
        }
        return out;
    }

    std::string IntegerValue() {
        static const char* const prefixes[] = {"",   "",   "",   "+",  "-", "0x", "-0x",
                                               "0X", "0b", "0o", "00", " ", "- "};
        static const char* const tails[] = {"", "", "", "abc", " 5", ".9", "ff", "x", "\t"};
        std::string value = prefixes[Pick(13)];
        // One value in ten gets 8 to 32 digits, enough to overflow a 32-bit integer; the others
        // get 0 to 3, so a prefix can stand with no digits after it. Prefix "-0x", digits "12",
        // the extra 'F' and tail "x" give "-0x12Fx".
        const int length = Pick(10) == 0 ? 8 + Pick(25) : Pick(4);
        value += Digits(length);
        if (Pick(3) == 0) {
            value += "a1F"[Pick(3)];
        }
        value += tails[Pick(9)];
        return value;
    }

    std::string TextValue() {
        switch (Pick(6)) {
            case 0:
                return std::to_string(Pick(256)) + "." + std::to_string(Pick(256)) + "." +
                       std::to_string(Pick(256)) + "." + std::to_string(Pick(256));
            case 1:
                // 10 to 29 digits fall on both sides of 15 characters, the length of the longest
                // dotted address; the next case hits that length exactly.
                return Digits(10 + Pick(20));
            case 2:
                return "192.168.100.255";
            case 3:
                return "a b\tc";
            case 4:
                return "";
            default:
                // The value holds an equals sign of its own, so a reader must split the line at
                // the first one.
                return Digits(Pick(5)) + "=x";
        }
    }

    std::string Quoted(std::string value) {
        switch (Pick(8)) {
            case 0:
                return "\"" + value + "\"";
            case 1:
                return "'" + value + "'";
            case 2:
                return "\"" + value + "'";
            case 3:
                return "\"" + value;
            case 4:
                return value + "\"";
            default:
                return value;
        }
    }

    std::string Line() {
        switch (Pick(10)) {
            case 0:
            case 1:
                return Section();
            case 2:
                return Blanks();
            case 3:
                return Blanks() + ";" + Case(kKeys[Pick(8)]) + "=1";
            case 4:
                return Blanks() + Case(kKeys[Pick(8)]) + Blanks();  // no equals sign
            default: {
                // 8 lies past the end of kKeys and stands for a near miss with a blank inside the
                // name, so it is tested before the table is indexed. It gets a text value.
                const int key = Pick(9);
                std::string name = key == 8 ? "Multi IP" : Case(kKeys[key]);
                const bool integer = key == 0 || key == 4 || key == 5 || key == 7;
                const std::string value = Quoted(integer ? IntegerValue() : TextValue());
                return Blanks() + name + Blanks() + "=" + Blanks() + value + Blanks();
            }
        }
    }

    std::mt19937 random_;
};

}  // namespace

std::vector<ProfileCase> TrickyCases() {
    // Exactly 15 characters; the entry that goes past capacity appends one more digit inside the
    // quotes.
    const std::string q15 = "192.168.100.255";
    return {
        {"empty file", "", "MultiIP", "1"},
        {"repeated section: only the first counts",
         "[Quenlor]\r\nMultiIP=0\r\n[Other]\r\nx=1\r\n[Quenlor]\r\nStartIP=3.3.3.3\r\n", "StartIP",
         "4.4.4.4"},
        {"repeated section, key in both", "[Quenlor]\nreboot=1\n[quenlor]\nreboot=2\n", "reboot",
         "0"},
        {"hexadecimal and other bases",
         "[Quenlor]\nMultiIP=0x10\nreboot=0b101\nfilter=0o17\nCurrentModel=-0x1f\n", "filter", "1"},
        {"upper-case prefix is no prefix", "[Quenlor]\nMultiIP=0X10\nreboot=0B1\n", "MultiIP", "2"},
        {"bare CR lines", "[Quenlor]\rMultiIP=0\rStartIP=1.2.3.4\rreboot=1\r", "filter", "1"},
        {"bare CR, no final end", "[Quenlor]\rMultiIP=2", "MultiIP", "0"},
        {"CR inside a line ends it", "[Quenlor]\nMultiIP=1\rreboot=1\n", "reboot", "0"},
        {"key without equals before the real one", "[Quenlor]\nMultiIP\nMultiIP=0\n", "MultiIP",
         "2"},
        {"quoted value exactly at capacity", "[Quenlor]\nStartIP=\"" + q15 + "\"\n", "EndIP",
         "1.1.1.1"},
        {"quoted value past capacity",
         "[Quenlor]\nStartIP=\"" + q15 + "9\"\nCurrentIP='" + q15 + "'\n", "CurrentIP", "2.2.2.2"},
        {"quoted integers", "[Quenlor]\nMultiIP=\"0\"\nreboot=' 7'\nfilter=\" \"\n", "MultiIP",
         "1"},
        {"long integer digits", "[Quenlor]\nMultiIP=0000000000000000000000000000005\n", "MultiIP",
         "1"},
        {"section name with blanks and text after it",
         "[ Quenlor ] ; settings\nMultiIP=0\n[Other]\n", "reboot", "1"},
        {"section up to the last bracket", "[Quenlor]x]\nMultiIP=0\n[Quenlor]\nMultiIP=2\n",
         "MultiIP", "1"},
        {"section without closing bracket", "[Quenlor]\nMultiIP=0\n[Other\nreboot=1\n", "filter",
         "1"},
        {"DOS end-of-file mark and form feed as blanks", "[Quenlor]\x1a\nMultiIP=\x0c 2\x1a\n",
         "reboot", "1"},
        {"key after blank lines at the end of the section",
         "[Quenlor]\r\nMultiIP=1\r\n\r\n\r\n[Other]\r\nx=1\r\n", "reboot", "1"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Quenlor]\r\nMultiIP=0\r\n", "reboot", "1"},
        {"UTF-16 LE", Utf16("[Quenlor]\r\nMultiIP=0\r\nStartIP=1.2.3.4\r\n", false), "reboot", "1"},
        {"UTF-16 BE", Utf16("[Quenlor]\r\nMultiIP=2\r\nTimeOut=300\r\n", true), "MultiIP", "0"},
        {"UTF-16 without the section", Utf16("[Other]\r\nx=1\r\n", false), "filter", "1"},
    };
}

std::vector<ProfileCase> GeneratedCases(std::uint32_t seed, int count) {
    Generator generator(seed);
    std::vector<ProfileCase> cases;
    // One generator serves the whole run, so a larger count with the same seed keeps the earlier
    // cases and adds new ones after them.
    for (int i = 0; i < count; ++i) {
        cases.push_back(generator.Next(i));
    }
    return cases;
}

}  // namespace quenlor::oracle
