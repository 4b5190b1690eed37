/*
 * Sends real pings to loopback addresses and checks both the answers and the diagnostic lines that
 * go with them. Tests in this process read the lines through DiagnosticCapture, while the
 * namespace test runs a child program and compares its whole output. Tests that need a raw socket
 * or a namespace skip themselves where they cannot have one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "diagnostic_capture.h"
#include "link/icmp_packet.h"
#include "link/probe_text.h"
#include "link/probes.h"
#include "link/run_command.h"

namespace quenlor {
namespace {

using Lines = std::vector<std::string>;

TEST(PingHost, LoopbackAnswersARawEcho) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a raw ICMP socket needs root";
    }
    test::DiagnosticCapture capture;
    EXPECT_TRUE(PingHost("127.0.0.1", 1000));
    EXPECT_TRUE(PingHost("127.71.4.1", 1000));
    EXPECT_EQ(capture.Take(), Lines{});
    EXPECT_EQ(
        SystemProbes().PingHosts({"127.71.4.2", "127.0.0.01", "127.71.4.3", "127.71.4.2"}, 1000),
        (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(capture.Take(), Lines{PingTimeoutLine()});
}

// A whole /24 in one batch: every loopback address answers, none lost to a full receive queue.
TEST(PingHost, BatchOfAWholeRangeLosesNoReply) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a raw ICMP socket needs root";
    }
    test::DiagnosticCapture capture;
    std::vector<std::string> range;
    for (int host = 0; host < 256; ++host) {
        range.push_back("127.71.5." + std::to_string(host));
    }
    EXPECT_EQ(SystemProbes().PingHosts(range, 20), std::vector<bool>(range.size(), true));
    EXPECT_EQ(capture.Take(), Lines{});
}

TEST(PingHost, UnprobeableTextTimesOutAtOnce) {
    test::DiagnosticCapture capture;
    for (const char* text : {"255.255.255.255", "localhost", "127.0.0.1 ", ""}) {
        EXPECT_FALSE(PingHost(text, 200)) << text;
    }
    // One line for each of the four refused texts, the same line a silent address gives.
    EXPECT_EQ(capture.Take(), Lines(4, PingTimeoutLine()));
}

// In a network namespace of the child's own: as nobody the raw socket is refused, and the
// datagram socket works once the namespace's ping group range lets nobody in.
struct NamespaceCase {
    const char* name;
    std::string arguments;
    // The child prints its answers after all probing, so time-out lines come before them. In the
    // batch with "bad", that text gives one time-out line and the false in third place.
    std::string output;
};

TEST(PingHost, InANetworkNamespaceOfItsOwn) {
    const std::string timeout = PingTimeoutLine();
    const NamespaceCase cases[] = {
        {"datagram socket as nobody", "--lo-up --open-ping-range --as-nobody 1000 127.0.0.1",
         "raw=refused\ntrue\n"},
        {"datagram batch as nobody",
         "--lo-up --open-ping-range --as-nobody 1000 127.0.0.1 127.0.0.2 bad 127.0.0.1",
         "raw=refused\n" + timeout + "true\ntrue\nfalse\ntrue\n"},
        {"no socket for nobody", "--lo-up --as-nobody 200 127.0.0.1",
         "raw=refused\n" + timeout + "false\n"},
        {"silent address", "200 127.0.0.1", timeout + "false\n"},
        {"silent batch", "200 127.0.0.1 127.0.0.2", timeout + timeout + "false\nfalse\n"},
    };
    for (const auto& c : cases) {
        const std::string output =
            RunCommand(std::string(QUENLOR_BIN_DIR) + "/link_netns_ping " + c.arguments).Output;
        // Matches only at the start of the output. The skip leaves the whole test, so later rows
        // do not run.
        if (output.rfind("skip:", 0) == 0) {
            GTEST_SKIP() << output;
        }
        EXPECT_EQ(output, c.output) << c.name;
    }
}

}  // namespace
}  // namespace quenlor
