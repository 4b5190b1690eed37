/*
 * Checks the TCP port probes against open, closed and silent loopback ports, and against targets
 * that cannot be probed. Each test starts its capture before probing and takes the text
 * afterwards, so it compares the answer and the exact diagnostic lines together. A probed endpoint
 * yields two lines, the wait's result and then the verdict, spelled as the probe prints them. The
 * batch test holds the concurrent form to the same answers and text, in endpoint order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "diagnostic_capture.h"
#include "link/probes.h"
#include "loopback.h"

namespace quenlor {
namespace {

using Lines = std::vector<std::string>;
using test::Listener;

std::string At(const Listener& listener) {
    return listener.Address() + ":" + std::to_string(listener.Port());
}

TEST(ProbeTcpPort, OpenPortIsReachable) {
    test::DiagnosticCapture capture;
    Listener open("127.71.1.1");
    ASSERT_GT(open.Port(), 0);
    EXPECT_TRUE(ProbeTcpPort(open.Address(), open.Port(), 1000));
    EXPECT_EQ(capture.Take(), (Lines{"ret=1\n", At(open) + " Sucess!\n"}));
}

// The refused connect is seen at once; "ret" prints the wait's own result.
TEST(ProbeTcpPort, RefusedPortIsUnreachable) {
    test::DiagnosticCapture capture;
    const std::string address = "127.71.1.2";
    const int port = test::ClosedPort(address);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProbeTcpPort(address, port, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // The refusal itself ends the wait, hence ret=1 beside a failed verdict; a wait that runs out
    // gives ret=0, as in the silent case below.
    EXPECT_EQ(capture.Take(),
              (Lines{"ret=1\n", address + ":" + std::to_string(port) + " Faile!\n"}));
}

TEST(ProbeTcpPort, SilentPortWaitsTheWholeTimeOut) {
    test::DiagnosticCapture capture;
    // The queue is filled first so that a further connect gets neither acceptance nor refusal,
    // leaving the time limit to end the probe.
    Listener full("127.71.1.3", 0);
    ASSERT_TRUE(full.FillQueue());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProbeTcpPort(full.Address(), full.Port(), 1500));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
    EXPECT_LT(waited, std::chrono::milliseconds(4500));
    EXPECT_EQ(capture.Take(), (Lines{"ret=0\n", At(full) + " Faile!\n"}));
}

// Several targets are near misses of the open listener, so a lenient reading would reach it and
// answer true. Reading 04 as 4 gives its address, and 65536 + port cut to 16 bits gives its port.
TEST(ProbeTcpPort, UnprobeableTargetsAreFalseWithoutAWord) {
    test::DiagnosticCapture capture;
    Listener open("127.71.1.4");
    const struct {
        std::string address;
        int port;
    } cases[] = {
        {"255.255.255.255", open.Port()},
        {"not an address", open.Port()},
        {"127.71.1.04", open.Port()},
        {"", open.Port()},
        {"127.71.1.4", -1},
        {"127.71.1.4", 65536 + open.Port()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ProbeTcpPort(c.address, c.port, 200)) << c.address << ":" << c.port;
    }
    EXPECT_EQ(capture.Take(), Lines{});
}

// The concurrent form answers each endpoint as the single probe does, also past the
// number of connects it starts at once.
TEST(ProbeTcpPorts, ConcurrentAnswersMatchTheSingleProbe) {
    test::DiagnosticCapture capture;
    Listener open("127.71.1.5", 512);  // takes every connect of the batch unaccepted
    Listener full("127.71.1.6", 0);
    ASSERT_TRUE(full.FillQueue());
    const int closed = test::ClosedPort("127.71.1.7");
    std::vector<Prober::Endpoint> endpoints;
    std::vector<bool> expected;
    Lines expectedLines;
    // The first matching branch wins: 150 is a multiple of 50, but 150 % 7 is 3, so it goes to the
    // open port. Of the 300 endpoints, 43 are open, 1 silent, 5 bad text (no lines) and 251
    // closed. The silent one sits at 291, so its lines must still come before those of 292 to 299,
    // which can be answered sooner.
    for (int i = 0; i < 300; ++i) {
        if (i % 7 == 3) {
            endpoints.emplace_back(open.Address(), open.Port());
            expected.push_back(true);
            expectedLines.insert(expectedLines.end(), {"ret=1\n", At(open) + " Sucess!\n"});
        } else if (i == 291) {
            endpoints.emplace_back(full.Address(), full.Port());
            expected.push_back(false);
            expectedLines.insert(expectedLines.end(), {"ret=0\n", At(full) + " Faile!\n"});
        } else if (i % 50 == 0) {
            endpoints.emplace_back("bad text", 1);
            expected.push_back(false);
        } else {
            endpoints.emplace_back("127.71.1.7", closed);
            expected.push_back(false);
            expectedLines.insert(expectedLines.end(),
                                 {"ret=1\n", "127.71.1.7:" + std::to_string(closed) + " Faile!\n"});
        }
    }
    EXPECT_EQ(SystemProbes().ProbeTcpPorts(endpoints, 700), expected);
    EXPECT_EQ(capture.Take(), expectedLines);
}

}  // namespace
}  // namespace quenlor
