// The simulated box against the real adb client, each test with an adb server and boxes of
// its own on 127.0.50.x.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>

#include "simulated_boxes.h"
#include "test_adb_server.h"

namespace quenlor::test {
namespace {

using Clock = std::chrono::steady_clock;

// Tells only whether something listens on the port: it makes a bare TCP connection and speaks no
// adb, so a mute box also gives true. A refused connection gives false.
bool TcpAccepts(const std::string& address, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port goes into the address in network byte order, hence htons.
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
    const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return accepted;
}

// googletest builds a new fixture object for each test, so no adb server, connection or box state
// passes from one test to the next. A test calls Start, asserts Ready, connects, and then sends
// commands through Shell.
class BoxsimEndToEnd : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(adb_.Started()); }
    // The boxes are stopped before asking whether they stopped cleanly. A test that ended before
    // Start has none, hence the check.
    void TearDown() override {
        if (boxes_) {
            boxes_->Stop();
            EXPECT_TRUE(boxes_->StoppedCleanly());
        }
    }

    // Builds the boxes in place and returns a reference that holds until the next Start or the end
    // of the fixture. It does not check that they came up, so each test asserts Ready itself.
    SimulatedBoxes& Start(std::vector<BoxSpec> specs) {
        boxes_.emplace(std::move(specs));
        return *boxes_;
    }

    // Only the text is returned, so tests search it. The words "connected to" also occur in adb's
    // "already connected to", but not in "failed to connect to".
    std::string Connect(const std::string& serial) { return adb_.Adb({"connect", serial}).Output; }
    // The -s option picks the box, which adb needs as soon as more than one is connected.
    std::string Shell(const std::string& serial, const std::string& command) {
        return adb_.Adb({"-s", serial, "shell", command}).Output;
    }

    TestAdbServer adb_;
    std::optional<SimulatedBoxes> boxes_;
};

// Gives a box whose property values the getprop checks below expect. Tests change single fields
// afterwards; Ports keeps its default, under which the box answers on 5555.
BoxSpec Box(const std::string& address) {
    BoxSpec spec;
    spec.Address = address;
    spec.Equipment = "M301H_U_HN";
    spec.BuildId = "QUENLOR.20240101";
    spec.Model = "M301H";
    return spec;
}

TEST_F(BoxsimEndToEnd, ConnectsAndAnswersGetpropAsThroughATerminal) {
    BoxSpec spec = Box("127.0.50.1");
    // With no build id the box has no such property, and getprop then prints just an empty line.
    spec.BuildId.clear();
    SimulatedBoxes& boxes = Start({spec});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string serial = "127.0.50.1:5555";
    EXPECT_NE(Connect(serial).find("connected to 127.0.50.1:5555"), std::string::npos);
    // A repeated connect still says so.
    EXPECT_NE(Connect(serial).find("connected to"), std::string::npos);

    EXPECT_EQ(Shell(serial, "getprop ro.build.equipment"), "M301H_U_HN\r\n");
    EXPECT_EQ(Shell(serial, "getprop ro.product.model"), "M301H\r\n");
    EXPECT_EQ(Shell(serial, "getprop ro.build.id"), "\r\n");
    // The box receives \n and \r\n as escapes for printf to expand. Each line feed gains a
    // carriage return on the way back, so the \r\n that was already there arrives as \r\r\n.
    EXPECT_EQ(Shell(serial, "printf 'a\\nb\\r\\n'"), "a\r\nb\r\r\n");
    // Services other than the shell are refused without harm to the connection.
    EXPECT_NE(adb_.Adb({"-s", serial, "reboot"}).Output.find("closed"), std::string::npos);
    EXPECT_EQ(Shell(serial, "getprop ro.product.model"), "M301H\r\n");
    // The log holds shell commands in the order sent, repeats included. The refused reboot is not
    // among them.
    EXPECT_EQ(boxes.CommandLog(0),
              (std::vector<std::string>{"getprop ro.build.equipment", "getprop ro.product.model",
                                        "getprop ro.build.id", "printf 'a\\nb\\r\\n'",
                                        "getprop ro.product.model"}));
}

TEST_F(BoxsimEndToEnd, DdOfEchoedBytesLandsAtTheOffsetWithoutTruncating) {
    SimulatedBoxes& boxes = Start({Box("127.0.50.2")});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string serial = "127.0.50.2:5555";
    ASSERT_NE(Connect(serial).find("connected to"), std::string::npos);
    // Offset is the seek value in decimal: 0x24 is 36 and 0x458 is 1112. It must be at least 1,
    // because the byte before it is read too.
    struct Case {
        std::string Command;
        std::string Partition;
        std::size_t Offset;
        std::string Bytes;
    };
    // The four backslashes in the source are two on the wire. The box's shell takes one away
    // outside quotes, and echo -ne turns the remaining \x45 into the single byte 0x45.
    const Case cases[] = {
        {"echo -ne \\\\x45\\\\x67\\\\x89\\\\xab\\\\xcd\\\\xef | dd of=/dev/block/mmcblk0p4 bs=1 "
         "seek=$((0x24)) conv=notrunc",
         "mmcblk0p4", 36, "\x45\x67\x89\xAB\xCD\xEF"},
        {" echo -ne 45:67:89:ab:cd:ef | dd of=/dev/block/mmcblk0p11 bs=1 seek=$((0x458)) "
         "conv=notrunc",
         "mmcblk0p11", 1112, "45:67:89:ab:cd:ef"},
        // Without conv=notrunc: a partition is a block device and keeps its size.
        {" echo -ne 01070422345010626789 | dd of=/dev/block/mmcblk0p14 bs=1 seek=8", "mmcblk0p14",
         8, "01070422345010626789"},
    };
    for (const auto& c : cases) {
        Shell(serial, c.Command);
        EXPECT_EQ(boxes.PartitionBytes(0, c.Partition, c.Offset, c.Bytes.size()), c.Bytes)
            << c.Command;
        // The byte just before the write must still be zero, which catches a write that starts too
        // early.
        EXPECT_EQ(boxes.PartitionBytes(0, c.Partition, c.Offset - 1, 1), std::string(1, '\0'));
        // Asking for 8192 bytes and getting 4096 shows the size is unchanged. On an ordinary file
        // the third command would cut at the offset and leave 8 + 20 = 28 bytes.
        EXPECT_EQ(boxes.PartitionBytes(0, c.Partition, 0, 8192).size(), 4096u) << c.Command;
    }
    const auto log = boxes.CommandLog(0);
    // The sizes must match before the loop uses one index for both lists.
    ASSERT_EQ(log.size(), std::size(cases));
    for (std::size_t i = 0; i < log.size(); ++i) {
        // The text is logged as sent, including the leading space of the second and third
        // commands.
        EXPECT_EQ(log[i], cases[i].Command);
    }
}

TEST_F(BoxsimEndToEnd, KeyStoresKeepWhatWasWrittenUnderTheSelectedName) {
    SimulatedBoxes& boxes = Start({Box("127.0.50.3")});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string serial = "127.0.50.3:5555";
    ASSERT_NE(Connect(serial).find("connected to"), std::string::npos);
    // The order matters: a write goes to the key whose name was selected last in that store. The
    // double space before mac is lost in the shell, so the name is still plain mac.
    for (const char* command : {
             "echo 1 > /sys/class/unifykeys/attach",
             "echo usid > /sys/class/unifykeys/name",
             "echo 0123456789ABCDEF0123456789abcdef > /sys/class/unifykeys/write",
             "echo  mac > /sys/class/unifykeys/name",
             "echo 45:67:89:ab:cd:ef > /sys/class/unifykeys/write",
             "echo mac > /sys/class/aml_keys/aml_keys/key_name",
             "echo -n 45:67:89:ab:cd:ef | busybox hexdump -n 20 -v -e '/1 \"%02X\"' > "
             "/sys/class/aml_keys/aml_keys/key_write",
             "echo usid > /sys/class/aml_keys/aml_keys/key_name",
             "echo -n 0123456789ABCDEF0123456789abcdef | hexdump -n 20 -v -e '/1 \"%02X\"' > "
             "/sys/class/aml_keys/aml_keys/key_write",
         }) {
        // A redirected echo prints nothing, so any text here would be an error from the box's
        // shell.
        EXPECT_EQ(Shell(serial, command), "") << command;
    }
    // The line feed that echo adds is part of the stored value. The aml_keys values have none,
    // since their format prints hex digits only.
    EXPECT_EQ(boxes.StoredKey(0, "unifykeys", "usid"), "0123456789ABCDEF0123456789abcdef\n");
    EXPECT_EQ(boxes.StoredKey(0, "unifykeys", "mac"), "45:67:89:ab:cd:ef\n");
    // Each character becomes two hex digits: the 17 characters of the address give 34 digits,
    // starting with 34 for "4".
    EXPECT_EQ(boxes.StoredKey(0, "aml_keys", "mac"), "34353A36373A38393A61623A63643A6566");
    // The -n 20 limit keeps only the first 20 of the 32 characters, which makes 40 digits.
    EXPECT_EQ(boxes.StoredKey(0, "aml_keys", "usid"), "3031323334353637383941424344454630313233");
    // The 1 written to attach must not be taken for a key name.
    EXPECT_FALSE(boxes.HasStoredKey(0, "unifykeys", "1"));
}

TEST_F(BoxsimEndToEnd, FirmwareToolsStoreValuesAndRecordCalls) {
    SimulatedBoxes& boxes = Start({Box("127.0.50.4")});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string serial = "127.0.50.4:5555";
    ASSERT_NE(Connect(serial).find("connected to"), std::string::npos);
    Shell(serial, "swdevinfo serialno 0123456789ABCDEF0123456789abcdef");
    Shell(serial, "swdevinfo mac 45:67:89:ab:cd:ef");
    Shell(serial, "writedeviceinfo sn 0123");
    Shell(serial, "skset mac 45:67:89:ab:cd:ef");
    EXPECT_EQ(Shell(serial, "pm uninstall com.android.settings"), "Success\r\n");
    Shell(serial, "am start -n com.huawei.stb.tm/.ui.activity.LogoutActivity");
    // Each && runs the next call only if the one before exited with 0, so three recorded calls
    // also show that input reports success.
    Shell(serial, "input keyevent 19 && input keyevent 23 && input keyevent 23");

    EXPECT_EQ(boxes.ToolValue(0, "swdevinfo", "serialno"), "0123456789ABCDEF0123456789abcdef");
    EXPECT_EQ(boxes.ToolValue(0, "swdevinfo", "mac"), "45:67:89:ab:cd:ef");
    EXPECT_EQ(boxes.ToolValue(0, "writedeviceinfo", "sn"), "0123");
    EXPECT_EQ(boxes.ToolValue(0, "skset", "mac"), "45:67:89:ab:cd:ef");
    // A call is recorded as its arguments joined by spaces, without the tool's name.
    EXPECT_EQ(boxes.ToolCalls(0, "pm"), std::vector<std::string>{"uninstall com.android.settings"});
    EXPECT_EQ(boxes.ToolCalls(0, "am"),
              std::vector<std::string>{"start -n com.huawei.stb.tm/.ui.activity.LogoutActivity"});
    EXPECT_EQ(boxes.ToolCalls(0, "input"),
              (std::vector<std::string>{"keyevent 19", "keyevent 23", "keyevent 23"}));
}

TEST_F(BoxsimEndToEnd, DataLocalIsRefusedOnlyWhereTheBoxIsToldTo) {
    BoxSpec refusing = Box("127.0.50.5");
    refusing.DenyDataLocal = true;
    // The second box differs only in address and in lacking the flag, so the same command shows
    // what the flag does.
    SimulatedBoxes& boxes = Start({refusing, Box("127.0.50.6")});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    ASSERT_NE(Connect("127.0.50.5:5555").find("connected to"), std::string::npos);
    ASSERT_NE(Connect("127.0.50.6:5555").find("connected to"), std::string::npos);
    // The message names the path as the box knows it, not the folder that stands behind it on this
    // machine.
    EXPECT_EQ(Shell("127.0.50.5:5555", "ls /data/local"), "ls: /data/local: Permission denied\r\n");
    EXPECT_EQ(Shell("127.0.50.6:5555", "ls /data/local"), "tmp\r\n");
}

TEST_F(BoxsimEndToEnd, MutePortAcceptsButNeverConnects) {
    BoxSpec mute = Box("127.0.50.7");
    mute.Mute = true;
    SimulatedBoxes& boxes = Start({mute});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    // Checked first, so that the failed connect below comes from the unanswered handshake and not
    // from a closed port.
    EXPECT_TRUE(TcpAccepts("127.0.50.7", 5555));
    // adb gives up on the handshake after its own time-out of about ten seconds.
    const std::string output = Connect("127.0.50.7:5555");
    EXPECT_EQ(output.find("connected to"), std::string::npos) << output;
    EXPECT_NE(output.find("failed to connect"), std::string::npos) << output;
}

TEST_F(BoxsimEndToEnd, ListensOnlyOnItsPortsAndTheStbPortWhenAsked) {
    BoxSpec stb = Box("127.0.50.8");
    // A port list replaces the default, so 5555 is closed on this box.
    stb.Ports = {5888, 30016};
    stb.StbPort = true;
    SimulatedBoxes& boxes = Start({stb, Box("127.0.50.9")});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    EXPECT_FALSE(TcpAccepts("127.0.50.8", 5555));
    EXPECT_TRUE(TcpAccepts("127.0.50.8", 5888));
    EXPECT_TRUE(TcpAccepts("127.0.50.8", 30016));
    // Port 30306 is not in the list: the StbPort flag alone opens it, and the box without the flag
    // refuses it.
    EXPECT_TRUE(TcpAccepts("127.0.50.8", 30306));
    EXPECT_FALSE(TcpAccepts("127.0.50.9", 30306));
    EXPECT_NE(Connect("127.0.50.8:30016").find("connected to"), std::string::npos);
    EXPECT_EQ(Shell("127.0.50.8:30016", "getprop ro.product.model"), "M301H\r\n");
}

TEST_F(BoxsimEndToEnd, BoxThatDropsTheLineMidCommandRunsNothingAndComesBack) {
    BoxSpec dropping = Box("127.0.50.10");
    // The text is looked for anywhere in a command, so the dd below triggers the drop and the
    // later getprop does not.
    dropping.DropOn = "mmcblk0p4";
    SimulatedBoxes& boxes = Start({dropping});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string serial = "127.0.50.10:5555";
    ASSERT_NE(Connect(serial).find("connected to"), std::string::npos);
    const std::string output =
        Shell(serial, "echo -ne AB | dd of=/dev/block/mmcblk0p4 bs=1 conv=notrunc");
    // dd reports its "records" counts when it ends, so their absence shows that no output of a
    // finished dd came back.
    EXPECT_EQ(output.find("records"), std::string::npos) << output;
    // The two bytes would read AB if the command had run before the line dropped.
    EXPECT_EQ(boxes.PartitionBytes(0, "mmcblk0p4", 0, 2), std::string(2, '\0'));
    // The box itself lives on: a new connection is served.
    adb_.Adb({"disconnect", serial});
    EXPECT_NE(Connect(serial).find("connected to"), std::string::npos);
    EXPECT_EQ(Shell(serial, "getprop ro.product.model"), "M301H\r\n");
}

TEST_F(BoxsimEndToEnd, SlowBoxTakesItsDelayOnEveryReply) {
    BoxSpec slow = Box("127.0.50.11");
    slow.DelayMs = 200;
    SimulatedBoxes& boxes = Start({slow});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string serial = "127.0.50.11:5555";
    ASSERT_NE(Connect(serial).find("connected to"), std::string::npos);
    // The clock starts after the connect, so delays during the handshake do not count.
    const auto start = Clock::now();
    // OKAY, WRTE and CLSE: three replies.
    EXPECT_EQ(Shell(serial, "getprop ro.product.model"), "M301H\r\n");
    // Three replies at 200 ms each make 600 ms. There is only a lower bound, so a loaded machine
    // cannot fail the test.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(600));
}

TEST_F(BoxsimEndToEnd, StreamsShareOneConnectionAndLongOutputArrivesWhole) {
    SimulatedBoxes& boxes = Start({Box("127.0.50.12")});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string serial = "127.0.50.12:5555";
    ASSERT_NE(Connect(serial).find("connected to"), std::string::npos);
    // The first command waits for a file that only the second one makes: both streams
    // must be served at the same time.
    auto waiting = std::async(std::launch::async, [&] {
        // The wait is bounded: 200 rounds of 0.05 s are about ten seconds, after which the command
        // prints nothing and the test fails instead of hanging.
        return Shell(serial,
                     "i=0; while [ ! -e /data/local/tmp/go ] && [ $i -lt 200 ]; do sleep 0.05; "
                     "i=$((i+1)); done; [ -e /data/local/tmp/go ] && echo went");
    });
    // Waits until the first command is in the log, so the touch really comes second. The limit of
    // 250 times 20 ms is five seconds, well within the first command's own wait.
    for (int i = 0; i < 250 && boxes.CommandLog(0).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Shell(serial, "touch /data/local/tmp/go");
    EXPECT_EQ(waiting.get(), "went\r\n");

    // Far more than one message: every WRTE waits for the host's OKAY.
    std::string expected;
    // The expected text is 198,894 bytes long: 138,894 digits and two line-end bytes for each of
    // the 30,000 lines.
    for (int i = 1; i <= 30000; ++i) {
        expected += std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(Shell(serial, "seq 1 30000"), expected);
    // The command itself holds a real line feed, and output without a final one gets none added.
    EXPECT_EQ(Shell(serial, "printf 'one\ntwo'"), "one\r\ntwo");
    // A command of two lines is still one entry in the log.
    EXPECT_EQ(boxes.CommandLog(0).back(), "printf 'one\ntwo'");
}

// The read paths a burn's read-back uses, on a healthy box and on the two faulty ones.
TEST_F(BoxsimEndToEnd, ReadPathsShowWhatTheBoxKept) {
    BoxSpec losing = Box("127.0.62.11");
    losing.LoseWrites = true;
    BoxSpec bare = Box("127.0.62.12");
    bare.NoHexDump = true;
    // The order counts: the healthy box is 0, the one that loses writes 1 and the one without dump
    // tools 2, matching the expected rows and the folder used at the end.
    SimulatedBoxes& boxes = Start({Box("127.0.62.10"), losing, bare});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    // The partition bytes include 0a and 0d, which a raw read could not show faithfully, as line
    // feeds change on the way back. That is why they are read as hex.
    const char* writes[] = {
        "echo usid > /sys/class/unifykeys/name",
        "echo 0123 > /sys/class/unifykeys/write",
        "echo mac > /sys/class/aml_keys/aml_keys/key_name",
        "echo -n 4567 > /sys/class/aml_keys/aml_keys/key_write",
        "echo -ne \\\\x0a\\\\x0d\\\\xff | dd of=/dev/block/mmcblk0p4 bs=1 seek=$((0x24)) "
        "conv=notrunc",
        "skset sn 0123",
    };
    // Skips 36 bytes, the 0x24 of the write. The counts dd prints on stderr are dropped, or they
    // would mix with the dump.
    const char* partitionRead = "dd if=/dev/block/mmcblk0p4 bs=1 skip=36 count=3 2>/dev/null | ";
    struct Expect {
        const char* Serial;
        std::string Usid, Mac, Od, Hexdump, Busybox, Skset;
    };
    // od puts a space before each byte and ends the line; the hexdump format puts the space after
    // and adds no line end. Lost writes read as zeros from the partition and as nothing from the
    // key stores. Without the dump tools the shell's own error is the whole output, while the
    // stores still work.
    const Expect expected[] = {
        {"127.0.62.10:5555", "0123\r\n", "4567", " 0a 0d ff\r\n", "0a 0d ff ", "0a 0d ff ", "0123"},
        {"127.0.62.11:5555", "", "", " 00 00 00\r\n", "00 00 00 ", "00 00 00 ", ""},
        {"127.0.62.12:5555", "0123\r\n", "4567", "/system/bin/sh: od: not found\r\n",
         "/system/bin/sh: hexdump: not found\r\n", "/system/bin/sh: busybox: not found\r\n",
         "0123"},
    };
    for (std::size_t box = 0; box < 3; ++box) {
        const Expect& e = expected[box];
        SCOPED_TRACE(e.Serial);
        ASSERT_NE(Connect(e.Serial).find("connected to"), std::string::npos);
        for (const char* command : writes) {
            Shell(e.Serial, command);
        }
        // The read file shows the key selected last, so the name is set before each read.
        Shell(e.Serial, "echo usid > /sys/class/unifykeys/name");
        EXPECT_EQ(Shell(e.Serial, "cat /sys/class/unifykeys/read"), e.Usid);
        Shell(e.Serial, "echo mac > /sys/class/aml_keys/aml_keys/key_name");
        EXPECT_EQ(Shell(e.Serial, "cat /sys/class/aml_keys/aml_keys/key_read"), e.Mac);
        EXPECT_EQ(Shell(e.Serial, std::string(partitionRead) + "od -An -tx1 -v"), e.Od);
        EXPECT_EQ(Shell(e.Serial, std::string(partitionRead) + "hexdump -v -e '/1 \"%02x \"'"),
                  e.Hexdump);
        EXPECT_EQ(
            Shell(e.Serial, std::string(partitionRead) + "busybox hexdump -v -e '/1 \"%02x \"'"),
            e.Busybox);
        // Looks at the stored value from the test's side, without going through the box's shell.
        EXPECT_EQ(boxes.ToolValue(box, "skset", "sn"), e.Skset);
        // A name never written reads as nothing.
        Shell(e.Serial, "echo other > /sys/class/unifykeys/name");
        EXPECT_EQ(Shell(e.Serial, "cat /sys/class/unifykeys/read"), "");
    }
    // A read file taken away stays away: a box without the read path.
    std::filesystem::remove(boxes.Folder(0) / "sys/class/unifykeys/read");
    // Selecting a name changes what read shows, and this must not create the removed file again.
    Shell("127.0.62.10:5555", "echo usid > /sys/class/unifykeys/name");
    EXPECT_NE(Shell("127.0.62.10:5555", "cat /sys/class/unifykeys/read").find("No such file"),
              std::string::npos);
}

}  // namespace
}  // namespace quenlor::test
