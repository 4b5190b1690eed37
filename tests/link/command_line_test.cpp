/*
 * Checks how SplitCommandLine breaks one command line into argument strings. Three tables pair an
 * input line with the words expected from it, and one helper compares the whole vector for each
 * row, so a missing, extra or wrongly joined word fails. The tables cover the arguments behind a
 * program name, then the program name itself and blank lines, then the adb lines.
 */
#include "link/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenlor {
namespace {

using Words = std::vector<std::string>;

// In the R"(...)" literals a backslash or quote is exactly the character the splitter sees. Only
// the plain literals use C++ escapes, such as \t for a real tab.
struct SplitCase {
    const char* line;
    Words words;
};

// EXPECT_EQ does not stop the loop, so one run reports every failing row, each with its input
// line.
void ExpectSplits(const std::vector<SplitCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.words) << "line: " << c.line;
    }
}

// The C runtime's own examples, behind a program name.
TEST(SplitCommandLine, ArgumentsFollowTheCRuntimeRules) {
    // Backslashes count only in front of a quote, where each pair gives one. Three before a quote
    // give one backslash and a literal quote, so a\\\"b ends at the next blank; four give two, and
    // the quote opens a quoted part that keeps "b c" together. Inside quotes a doubled quote gives
    // one quote and quoting goes on, which is why a"b"" c d stays one word. Empty quotes still
    // make an empty argument.
    ExpectSplits({
        {R"(p "abc" d e)", {"p", "abc", "d", "e"}},
        {R"(p a\\b d"e f"g h)", {"p", R"(a\\b)", "de fg", "h"}},
        {R"(p a\\\b d"e f"g h)", {"p", R"(a\\\b)", "de fg", "h"}},
        {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
        {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
        {R"(p a"b"" c d)", {"p", R"(ab" c d)"}},
        {R"(p "ab\"c" "\\" d)", {"p", R"(ab"c)", R"(\)", "d"}},
        {R"(p """")", {"p", R"(")"}},
        {R"(p "" x)", {"p", "", "x"}},
        {R"(p trailing\\)", {"p", R"(trailing\\)"}},
        {"p\ta\t b  ", {"p", "a", "b"}},
        {R"(p "open to the end)", {"p", "open to the end"}},
    });
}

TEST(SplitCommandLine, ProgramNameTakesQuotesButNoEscapes) {
    // A blank line gives no words at all, not one empty word, and leading blanks are skipped. In
    // the program name a backslash never escapes a quote: a\"b c" keeps the backslash, opens
    // quoting and ends as a\b c. Behind a program name the same text would give a literal quote
    // and break after b.
    ExpectSplits({
        {"", {}},
        {" \t ", {}},
        {"  adb", {"adb"}},
        {R"("C:\Program Files\adb.exe" connect x)",
         {R"(C:\Program Files\adb.exe)", "connect", "x"}},
        {R"(c:\tools\ a)", {R"(c:\tools\)", "a"}},
        {R"(a\"b c" d)", {R"(a\b c)", "d"}},
    });
}

// Every shell line reaches adb with the whole text after "shell" as one argument, so the
// box's shell sees exactly this text.
TEST(SplitCommandLine, AdbLinesKeepTheBoxCommandWhole) {
    // Quotes do not nest. In " echo -ne "45:..." | dd ..." the second quote closes the first, the
    // value stands unquoted, and the third opens again; the text stays one argument only because
    // the value holds no blank. The inner quotes vanish, while leading and double blanks inside
    // quotes are kept. The swdevinfo line has no quotes, so its words stay separate.
    ExpectSplits({
        {"adb connect 192.168.1.101:5555", {"adb", "connect", "192.168.1.101:5555"}},
        {R"(adb shell "ls /data/local")", {"adb", "shell", "ls /data/local"}},
        {"adb shell swdevinfo serialno 0123456789ABCDEF0123456789abcdef",
         {"adb", "shell", "swdevinfo", "serialno", "0123456789ABCDEF0123456789abcdef"}},
        {R"(adb shell " echo -ne "45:67:89:ab:cd:ef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x00)) conv=notrunc")",
         {"adb", "shell",
          " echo -ne 45:67:89:ab:cd:ef | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x00)) "
          "conv=notrunc"}},
        {R"(adb shell " echo -ne "0123456789ABCDEF0123456789abcdef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x100)) conv=notrunc")",
         {"adb", "shell",
          " echo -ne 0123456789ABCDEF0123456789abcdef | dd of=/dev/block/mmcblk0p4 bs=1 "
          "seek=$((0x100)) conv=notrunc"}},
        {R"(adb shell "echo  mac > /sys/class/unifykeys/name")",
         {"adb", "shell", "echo  mac > /sys/class/unifykeys/name"}},
        {R"(adb shell "echo 45:67:89:ab:cd:ef > /sys/class/unifykeys/write")",
         {"adb", "shell", "echo 45:67:89:ab:cd:ef > /sys/class/unifykeys/write"}},
        {R"(adb -s 192.168.1.101:5555 shell " echo -ne "01070422345010626789AB08032CDE12012F04042012303122456789abcdef" | dd of=/dev/block/mmcblk0p14 bs=1 seek=8")",
         {"adb", "-s", "192.168.1.101:5555", "shell",
          " echo -ne 01070422345010626789AB08032CDE12012F04042012303122456789abcdef | dd "
          "of=/dev/block/mmcblk0p14 bs=1 seek=8"}},
        {R"(adb -s 192.168.1.101:30016 shell " echo -ne "01070422345010626789AB08032CDE12012F04042012303122456789abcdef" | dd of=/dev/block/mmcblk0p14 bs=1 seek=8")",
         {"adb", "-s", "192.168.1.101:30016", "shell",
          " echo -ne 01070422345010626789AB08032CDE12012F04042012303122456789abcdef | dd "
          "of=/dev/block/mmcblk0p14 bs=1 seek=8"}},
        // Backslashes that stand before no quote pass unchanged, for the box's shell to halve.
        {R"(adb shell "echo -ne "\\x45\\x67\\x89\\xab\\xcd\\xef" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x24)) conv=notrunc")",
         {"adb", "shell",
          R"(echo -ne \\x45\\x67\\x89\\xab\\xcd\\xef | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x24)) conv=notrunc)"}},
        {R"(adb shell "echo -ne "0123456789ABCDEF0123456789abcdef" | dd of=/dev/block/mmcblk0p11 bs=1 seek=$((0x198)) conv=notrunc")",
         {"adb", "shell",
          "echo -ne 0123456789ABCDEF0123456789abcdef | dd of=/dev/block/mmcblk0p11 bs=1 "
          "seek=$((0x198)) conv=notrunc"}},
        // One backslash before each inner quote: the quotes arrive plain inside the single quotes.
        {R"(adb shell "echo -n 45:67:89:ab:cd:ef | busybox hexdump -n 20 -v -e '/1 \"%02X\"' > /sys/class/aml_keys/aml_keys/key_write")",
         {"adb", "shell",
          R"(echo -n 45:67:89:ab:cd:ef | busybox hexdump -n 20 -v -e '/1 "%02X"' > /sys/class/aml_keys/aml_keys/key_write)"}},
        {R"(adb shell "echo -n 0123456789ABCDEF0123456789abcdef | hexdump -n 20 -v -e '/1 \"%02X\"' > /sys/class/aml_keys/aml_keys/key_write")",
         {"adb", "shell",
          R"(echo -n 0123456789ABCDEF0123456789abcdef | hexdump -n 20 -v -e '/1 "%02X"' > /sys/class/aml_keys/aml_keys/key_write)"}},
        // Three backslashes before a quote: one backslash and the quote survive.
        {R"(adb shell "hexdump -e '/1 \\\"%02X\\\"'")",
         {"adb", "shell", R"(hexdump -e '/1 \"%02X\"')"}},
    });
}

}  // namespace
}  // namespace quenlor
