// What a box lets its host do, through the real adb client: only hosts with a listed key, and
// under root only what its unprivileged user may. Each test with an adb server and boxes of
// its own on 127.0.57.x.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "simulated_boxes.h"
#include "temp_folder.h"
#include "test_adb_server.h"

namespace quenlor::test {
namespace {

namespace fs = std::filesystem;

std::string IdLine(const char* user) {
    const passwd* p = getpwnam(user);
    const group* g = p == nullptr ? nullptr : getgrgid(p->pw_gid);
    if (g == nullptr) {
        return "no " + std::string(user);
    }
    const std::string gid = std::to_string(p->pw_gid) + "(" + g->gr_name + ")";
    return "uid=" + std::to_string(p->pw_uid) + "(" + user + ") gid=" + gid + " groups=" + gid +
           "\r\n";
}

BoxSpec Box(const std::string& address) {
    BoxSpec spec;
    spec.Address = address;
    spec.Model = "M301H";
    return spec;
}

TEST(BoxUser, ShellRunsUnprivilegedAndWritesOnlyTheBoxPartsItOwns) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the shell changes user only when the simulator runs as root";
    }
    TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    BoxSpec daemonBox = Box("127.0.57.2");
    daemonBox.User = "daemon";
    SimulatedBoxes boxes({Box("127.0.57.1"), daemonBox});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string serial = "127.0.57.1:5555";
    ASSERT_NE(adb.Adb({"connect", serial}).Output.find("connected to"), std::string::npos);
    ASSERT_NE(adb.Adb({"connect", "127.0.57.2:5555"}).Output.find("connected to"),
              std::string::npos);
    const auto shell = [&adb](const std::string& s, const std::string& command) {
        return adb.Adb({"-s", s, "shell", command}).Output;
    };
    EXPECT_EQ(shell(serial, "id"), IdLine("nobody"));
    EXPECT_EQ(shell("127.0.57.2:5555", "id"), IdLine("daemon"));

    // Everything the simulator itself writes or reads stays out of the shell's reach, so the
    // shell cannot plant a link there for it to follow.
    // A folder of root's that nobody else may write.
    TempFolder outside(0755);
    ASSERT_FALSE(outside.Path().empty());
    const fs::path box = boxes.Folder(0);
    struct Refused {
        std::string Command;
        fs::path MustNotExist;
    };
    const Refused refused[] = {
        {"echo x > " + (outside.Path() / "planted").string(), outside.Path() / "planted"},
        {"echo x > commands/999999", box / "commands" / "999999"},
        {"ln -s /etc/passwd keys/unifykeys/usid", box / "keys" / "unifykeys" / "usid"},
        {"rm -f sys/class/unifykeys/write; ln -s /etc/passwd sys/class/unifykeys/planted",
         box / "sys" / "class" / "unifykeys" / "planted"},
        {"echo x > bin/planted", box / "bin" / "planted"},
    };
    for (const Refused& r : refused) {
        shell(serial, r.Command);
        EXPECT_FALSE(fs::exists(fs::symlink_status(r.MustNotExist))) << r.Command;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(box / "sys/class/unifykeys/write")));

    // The box's own work goes on as before.
    shell(serial, "echo -ne AB | dd of=/dev/block/mmcblk0p4 bs=1 seek=4 conv=notrunc");
    shell(serial, "echo usid > /sys/class/unifykeys/name");
    shell(serial, "echo 0123 > /sys/class/unifykeys/write");
    shell(serial, "swdevinfo mac 45:67:89:ab:cd:ef");
    EXPECT_EQ(shell(serial, "pm uninstall com.android.settings"), "Success\r\n");
    EXPECT_EQ(shell(serial, "touch /data/local/tmp/x && ls /data/local/tmp"), "x\r\n");
    EXPECT_EQ(boxes.PartitionBytes(0, "mmcblk0p4", 4, 2), "AB");
    EXPECT_EQ(boxes.StoredKey(0, "unifykeys", "usid"), "0123\n");
    EXPECT_EQ(boxes.ToolValue(0, "swdevinfo", "mac"), "45:67:89:ab:cd:ef");
    EXPECT_EQ(boxes.ToolCalls(0, "pm"), std::vector<std::string>{"uninstall com.android.settings"});
    const auto log = boxes.CommandLog(0);
    ASSERT_EQ(log.size(), 1 + std::size(refused) + 6);
    EXPECT_EQ(log.front(), "id");
    EXPECT_EQ(log.back(), "touch /data/local/tmp/x && ls /data/local/tmp");
    boxes.Stop();
    EXPECT_TRUE(boxes.StoppedCleanly());
}

TEST(BoxUser, BoxItsUserCannotWorkInDoesNotStart) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the user is looked up only when the simulator runs as root";
    }
    TempFolder open(0755);
    TempFolder closed(0700);
    struct Case {
        std::string User;
        fs::path Dir;
        std::string Said;
    };
    const Case cases[] = {
        {"no-such-user-quenlor", open.Path() / "box", "no user no-such-user-quenlor"},
        {"root", open.Path() / "box", "unprivileged"},
        // The user could not pass the folder above its box: every command would fail.
        {"", closed.Path() / "box", "user nobody cannot write"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{QUENLOR_BIN_DIR "/quenlor-boxsim", "--box", "127.0.57.3:5555",
                                      "--dir", c.Dir.string()};
        if (!c.User.empty()) {
            argv.insert(argv.end(), {"--user", c.User});
        }
        const ProcessResult started = RunProcess(argv);
        EXPECT_EQ(started.ExitCode, 1) << c.Dir << " " << c.User;
        EXPECT_NE(started.Output.find(c.Said), std::string::npos) << started.Output;
        EXPECT_EQ(started.Output.find("ready"), std::string::npos) << started.Output;
    }
}

// A key pair made for the test: the box lists Listed's public key; the test's adb server signs
// with the key it is given (besides its user's own key, which the box does not list).
class BoxAuth : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(keys_.Path().empty());
        ASSERT_TRUE(MakeAdbKey(Listed()));
        ASSERT_TRUE(MakeAdbKey(Other()));
    }
    std::string Listed() const { return keys_.Path() / "listed"; }
    std::string Other() const { return keys_.Path() / "other"; }

    // An adb server that signs with serverKey, and a box at address that lists Listed's key.
    void Start(const std::string& serverKey, const std::string& address) {
        adb_.emplace(serverKey);
        ASSERT_TRUE(adb_->Started());
        BoxSpec spec = Box(address);
        spec.AdbKeys = Listed() + ".pub";
        boxes_.emplace(std::vector<BoxSpec>{spec});
        ASSERT_TRUE(boxes_->Ready()) << boxes_->Error();
    }

    TempFolder keys_;
    std::optional<TestAdbServer> adb_;
    std::optional<SimulatedBoxes> boxes_;
};

TEST_F(BoxAuth, HostWithAListedKeyConnectsAndRunsShellLines) {
    Start(Listed(), "127.0.57.4");
    TestAdbServer& adb = *adb_;
    const std::string serial = "127.0.57.4:5555";
    EXPECT_NE(adb.Adb({"connect", serial}).Output.find("connected to"), std::string::npos);
    const ProcessResult shell = adb.Adb({"-s", serial, "shell", "echo ran"});
    EXPECT_EQ(shell.Output, "ran\r\n");
    EXPECT_EQ(shell.ExitCode, 0);
    EXPECT_TRUE(adb.AwaitState(serial, "device"));
    EXPECT_EQ(boxes_->CommandLog(0), std::vector<std::string>{"echo ran"});
}

TEST_F(BoxAuth, HostWithoutAListedKeyStaysUnauthorizedAndRunsNothing) {
    Start(Other(), "127.0.57.5");
    TestAdbServer& adb = *adb_;
    const std::string serial = "127.0.57.5:5555";
    adb.Adb({"connect", serial});
    EXPECT_TRUE(adb.AwaitState(serial, "unauthorized"));
    const ProcessResult shell = adb.Adb({"-s", serial, "shell", "echo ran"});
    EXPECT_NE(shell.ExitCode, 0);
    EXPECT_NE(shell.Output.find("unauthorized"), std::string::npos) << shell.Output;
    EXPECT_TRUE(boxes_->CommandLog(0).empty());
}

TEST(BoxAuthStart, KeyFileThatHoldsNoKeyKeepsTheBoxFromStarting) {
    TempFolder folder;
    const auto file = folder.Path() / "adb_keys";
    std::ofstream(file) << "not a key\n";
    BoxSpec spec = Box("127.0.57.6");
    spec.AdbKeys = file.string();
    EXPECT_FALSE(SimulatedBoxes({spec}).Ready());
    spec.AdbKeys = (folder.Path() / "missing").string();
    EXPECT_FALSE(SimulatedBoxes({spec}).Ready());
}

}  // namespace
}  // namespace quenlor::test
