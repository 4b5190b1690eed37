/*
 * Feeds flat argument lists to ParseOptions and checks the BoxConfig values that come back,
 * without starting a box. A --box opens a group and the options after it fill that group until the
 * next --box, so the accepting tests give two boxes different options and check that neither's
 * settings reach the other. Good input leaves Error empty, while refused input fills Error and
 * leaves Boxes empty. The accepting tests assert Error and the box count before they index Boxes,
 * because indexing past the end of a vector is undefined.
 */
#include "box_options.h"

#include <gtest/gtest.h>

namespace quenlor::boxsim {
namespace {

TEST(ParseOptions, ReadsOneGroupPerBox) {
    // The words --deny-data-local, --stb-port and --mute stand alone, while the other options here
    // take the next word as their value. A value is one whole argument, so "dd of" keeps its
    // space.
    const auto parsed = ParseOptions({"--box",
                                      "127.0.50.1:5555",
                                      "--dir",
                                      "/tmp/a/",
                                      "--model",
                                      "M301H",
                                      "--equipment",
                                      "E",
                                      "--build-id",
                                      "B",
                                      "--deny-data-local",
                                      "--box",
                                      "127.0.50.2:5888,30016",
                                      "--dir",
                                      "/tmp/b",
                                      "--stb-port",
                                      "--mute",
                                      "--delay-ms",
                                      "250",
                                      "--drop-on",
                                      "dd of"});
    ASSERT_EQ(parsed.Error, "");
    ASSERT_EQ(parsed.Boxes.size(), 2u);
    const BoxConfig& first = parsed.Boxes[0];
    EXPECT_EQ(first.Address, "127.0.50.1");
    EXPECT_EQ(first.Ports, std::vector<int>{5555});
    // The trailing slash is dropped, so "/tmp/a/" is kept as "/tmp/a". The refusal of a folder
    // used twice depends on this.
    EXPECT_EQ(first.Dir, "/tmp/a");
    const std::map<std::string, std::string> properties{
        {"ro.build.equipment", "E"}, {"ro.build.id", "B"}, {"ro.product.model", "M301H"}};
    // The whole map is compared, so a stray extra property fails the test as well as a missing
    // one.
    EXPECT_EQ(first.Properties, properties);
    EXPECT_TRUE(first.DenyDataLocal);
    // Options that were not given read as false, and the delay as 0.
    EXPECT_FALSE(first.StbPort || first.Mute);
    EXPECT_EQ(first.DelayMs, 0);

    const BoxConfig& second = parsed.Boxes[1];
    // The comma list keeps its order. The extra parentheses stop the macro from splitting its
    // arguments at the comma inside the braces.
    EXPECT_EQ(second.Ports, (std::vector<int>{5888, 30016}));
    // A property that was not given has no entry at all, rather than an entry with an empty value.
    EXPECT_TRUE(second.Properties.empty());
    EXPECT_FALSE(second.DenyDataLocal);
    EXPECT_TRUE(second.StbPort && second.Mute);
    EXPECT_EQ(second.DelayMs, 250);
    EXPECT_EQ(second.DropOn, "dd of");
}

TEST(ParseOptions, ReadBackFaultsBelongToTheirBox) {
    const auto parsed =
        ParseOptions({"--box", "127.0.62.1:5555", "--dir", "/tmp/a", "--lose-writes", "--box",
                      "127.0.62.2:5555", "--dir", "/tmp/b", "--no-hexdump"});
    ASSERT_EQ(parsed.Error, "");
    ASSERT_EQ(parsed.Boxes.size(), 2u);
    // Both flags are checked on each box: a fault leaking to the neighbour would fail here even
    // though the right box has it too.
    EXPECT_TRUE(parsed.Boxes[0].LoseWrites && !parsed.Boxes[0].NoHexDump);
    EXPECT_TRUE(!parsed.Boxes[1].LoseWrites && parsed.Boxes[1].NoHexDump);
}

TEST(ParseOptions, ShellFaultsBelongToTheirBox) {
    const auto parsed = ParseOptions({"--box",
                                      "127.0.62.1:5555",
                                      "--dir",
                                      "/tmp/a",
                                      "--not-root",
                                      "--missing-tool",
                                      "swdevinfo",
                                      "--missing-tool",
                                      "od",
                                      "--box",
                                      "127.0.62.2:5555",
                                      "--dir",
                                      "/tmp/b",
                                      "--drop-on",
                                      "if=",
                                      "--drop-at",
                                      "2",
                                      "--changes-after",
                                      "1",
                                      "--later-equipment",
                                      "MGV2000-U_HN",
                                      "--later-model",
                                      "M"});
    ASSERT_EQ(parsed.Error, "");
    ASSERT_EQ(parsed.Boxes.size(), 2u);
    const BoxConfig& first = parsed.Boxes[0];
    EXPECT_TRUE(first.NotRoot);
    // A repeated --missing-tool adds to the list in the order given instead of replacing the
    // earlier tool.
    EXPECT_EQ(first.MissingTools, (std::vector<std::string>{"swdevinfo", "od"}));
    // Zero means that no --drop-at was given. It cannot be confused with a given value, as
    // --drop-at 0 is refused.
    EXPECT_EQ(first.DropAt, 0);
    const BoxConfig& second = parsed.Boxes[1];
    EXPECT_FALSE(second.NotRoot);
    EXPECT_EQ(second.DropAt, 2);
    EXPECT_EQ(second.ChangeAfterRounds, 1);
    // The later values have a map of their own under the same property names, so they do not
    // overwrite what the box reports at first.
    EXPECT_EQ(second.LaterProperties,
              (std::map<std::string, std::string>{{"ro.build.equipment", "MGV2000-U_HN"},
                                                  {"ro.product.model", "M"}}));
}

TEST(ParseOptions, HardwareIdentityBelongsToItsBox) {
    const auto parsed = ParseOptions(
        {"--box", "127.0.62.1:5555", "--dir", "/tmp/a", "--cid", "15010038474E443352016B2F1A3F6D00",
         "--cpu-serial", "290b1000010d1900", "--box", "127.0.62.2:5555", "--dir", "/tmp/b",
         "--no-cid", "--changes-after", "1", "--later-cid", "0123456789abcdef0123456789abcdef"});
    ASSERT_EQ(parsed.Error, "");
    ASSERT_EQ(parsed.Boxes.size(), 2u);
    EXPECT_EQ(parsed.Boxes[0].Cid, "15010038474E443352016B2F1A3F6D00");
    EXPECT_EQ(parsed.Boxes[0].CpuSerial, "290b1000010d1900");
    EXPECT_FALSE(parsed.Boxes[0].NoCid);
    // The missing id is a flag beside an empty Cid, and it does not keep the same box from taking
    // a --later-cid.
    EXPECT_TRUE(parsed.Boxes[1].NoCid);
    EXPECT_EQ(parsed.Boxes[1].Cid, "");
    EXPECT_EQ(parsed.Boxes[1].CpuSerial, "");
    EXPECT_EQ(parsed.Boxes[1].LaterCid, "0123456789abcdef0123456789abcdef");
}

TEST(ParseOptions, RefusesWhatItCannotPlay) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--dir", "/tmp/a", "--box", "127.0.50.1:5555"},
        {"--box", "127.0.50.1:5555"},
        {"--box", "127.0.50.1", "--dir", "/tmp/a"},
        {"--box", "127.0.50.1:0", "--dir", "/tmp/a"},
        {"--box", "127.0.50.1:65536", "--dir", "/tmp/a"},
        {"--box", "127.0.50.1:5555,", "--dir", "/tmp/a"},
        {"--box", "127.0.50:5555", "--dir", "/tmp/a"},
        {"--box", "127.0.50.1:55x5", "--dir", "/tmp/a"},
        // A box runs what it is sent, so it never listens beyond this machine.
        {"--box", "0.0.0.0:5555", "--dir", "/tmp/a"},
        {"--box", "192.168.1.20:5555", "--dir", "/tmp/a"},
        {"--box", "128.0.0.1:5555", "--dir", "/tmp/a"},
        {"--box", "127.0.50.1:5555", "--dir"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--delay-ms", "-1"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--drop-on", ""},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--colour"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--drop-at", "2"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--drop-on", "x", "--drop-at", "0"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--changes-after", "1"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--missing-tool", "../sh"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--later-model"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--cid"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--cid", "15-01"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--cid", "1501", "--no-cid"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--cpu-serial", ""},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--cpu-serial", "Serial: 12"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--box", "127.0.50.1:5888", "--dir",
         "/tmp/b"},
        {"--box", "127.0.50.1:5555", "--dir", "/tmp/a", "--box", "127.0.50.2:5555", "--dir",
         "/tmp/a/"},
    };
    for (const auto& args : cases) {
        const auto parsed = ParseOptions(args);
        // The loop goes on after a failure, so the message prints the arguments to tell which row
        // it was.
        EXPECT_NE(parsed.Error, "") << testing::PrintToString(args);
        // Even when the first box of a row is complete, none is handed back, so a caller cannot
        // start half of a refused command line.
        EXPECT_TRUE(parsed.Boxes.empty());
    }
}

}  // namespace
}  // namespace quenlor::boxsim
