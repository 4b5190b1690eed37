/*
 * Checks the text changes on either side of a box's shell: MapBoxPaths moves box paths in a
 * command into a folder, and ToTerminalOutput gives output the line ends of a terminal. Both work
 * on plain strings, so no shell runs.
 */
#include "shell_text.h"

#include <gtest/gtest.h>

namespace quenlor::boxsim {
namespace {

TEST(MapBoxPaths, RedirectsEveryBoxPathIntoTheFolder) {
    struct Case {
        std::string Command;
        std::string Mapped;
    };
    // A path matches inside a longer one too, as in /proc/dev/block/x, but its last name must be
    // whole: /dev/blockx is left alone.
    const Case cases[] = {
        {"getprop ro.product.model", "getprop ro.product.model"},
        {"echo -ne \"ab\" | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x24)) conv=notrunc",
         "echo -ne \"ab\" | dd of=/b/x/dev/block/mmcblk0p4 bs=1 seek=$((0x24)) conv=notrunc"},
        {"echo 1 > /sys/class/unifykeys/attach && cat /sys/class/unifykeys/name",
         "echo 1 > /b/x/sys/class/unifykeys/attach && cat /b/x/sys/class/unifykeys/name"},
        {"ls /data/local", "ls /b/x/data/local"},
        {"ls /data/local/tmp", "ls /b/x/data/local/tmp"},
        // Prefixes only: paths that merely resemble them stay as they are.
        {"ls /dev/blockx /sys/classes /data/loc", "ls /dev/blockx /sys/classes /data/loc"},
        {"cat /proc/dev/block/x", "cat /proc/b/x/dev/block/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapBoxPaths(c.Command, "/b/x"), c.Mapped) << c.Command;
    }
}

TEST(MapBoxPaths, NeverMapsTheFolderItInserted) {
    // A folder whose own name holds a box path must not be expanded again.
    EXPECT_EQ(MapBoxPaths("ls /data/local", "/tmp/data/local"), "ls /tmp/data/local/data/local");
}

TEST(ToTerminalOutput, TurnsEveryLineFeedIntoCarriageReturnLineFeed) {
    struct Case {
        std::string Output;
        std::string Seen;
    };
    // A carriage return already present is kept, so \r\n becomes \r\r\n. The last row passes
    // lengths because a plain literal would end at its zero byte.
    const Case cases[] = {
        {"", ""},
        {"M301H\n", "M301H\r\n"},
        {"\n", "\r\n"},
        {"a\nb", "a\r\nb"},
        {"a\r\n", "a\r\r\n"},
        {std::string("\0\n", 2), std::string("\0\r\n", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToTerminalOutput(c.Output), c.Seen);
    }
}

}  // namespace
}  // namespace quenlor::boxsim
