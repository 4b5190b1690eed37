/*
 * Checks which user a box's shells run as. ResolveBoxUser gives a uid and gid, or nothing either
 * when the shell keeps the simulator's own user or when the name is refused; only the error string
 * tells these two apart. The effective uid is an argument, so the root cases run without root.
 */
#include "box_user.h"

#include <gtest/gtest.h>
#include <pwd.h>

#include "box_options.h"

namespace quenlor::boxsim {
namespace {

TEST(ResolveBoxUser, OnlyRootHandsItsShellsToAnUnprivilegedUser) {
    const auto uidOf = [](const char* name) {
        const passwd* p = getpwnam(name);
        // An unknown account gives 0, which the assertions below reject before any case uses it.
        return p == nullptr ? 0 : p->pw_uid;
    };
    const uid_t nobody = uidOf("nobody");
    const uid_t daemon = uidOf("daemon");
    ASSERT_NE(nobody, 0u);
    ASSERT_NE(daemon, 0u);
    struct Case {
        std::string Name;
        uid_t Euid;
        std::optional<uid_t> Uid;  // nothing: the shell runs as the simulator
        bool Error;
    };
    // As root, an empty name falls back to nobody, while root itself is refused.
    const Case cases[] = {
        {"", 0, nobody, false},
        {"daemon", 0, daemon, false},
        {"nobody", 1000, std::nullopt, false},
        // Not root: the option cannot be honoured and is not looked at.
        {"no-such-user-quenlor", 1000, std::nullopt, false},
        {"no-such-user-quenlor", 0, std::nullopt, true},
        {"root", 0, std::nullopt, true},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto user = ResolveBoxUser(c.Name, c.Euid, error);
        EXPECT_EQ(!error.empty(), c.Error) << c.Name << ": " << error;
        // This must stop the test on a mismatch, since c.Uid is dereferenced below.
        ASSERT_EQ(user.has_value(), c.Uid.has_value()) << c.Name;
        if (user) {
            EXPECT_EQ(user->Uid, *c.Uid);
            EXPECT_NE(user->Gid, 0u) << c.Name;
        }
    }
}

TEST(ParseOptions, UserAndKeysBelongToTheirBoxAndNeedAValue) {
    const auto parsed =
        ParseOptions({"--box", "127.0.57.1:5555", "--dir", "/tmp/a", "--user", "daemon",
                      "--adb-keys", "keys.pub", "--box", "127.0.57.2:5555", "--dir", "/tmp/b"});
    ASSERT_EQ(parsed.Error, "");
    EXPECT_EQ(parsed.Boxes[0].User, "daemon");
    EXPECT_EQ(parsed.Boxes[0].AdbKeysFile, "keys.pub");
    EXPECT_EQ(parsed.Boxes[1].User, "");
    EXPECT_TRUE(parsed.Boxes[1].AdbKeysFile.empty());
    // Each option is tried as the last word, with no value, and with an empty one.
    for (const char* option : {"--user", "--adb-keys"}) {
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"--box", "127.0.57.1:5555", "--dir", "/tmp/a", option},
                 {"--box", "127.0.57.1:5555", "--dir", "/tmp/a", option, ""},
             }) {
            EXPECT_NE(ParseOptions(args).Error, "") << testing::PrintToString(args);
        }
    }
}

}  // namespace
}  // namespace quenlor::boxsim
