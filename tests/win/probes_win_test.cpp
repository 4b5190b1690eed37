// The Winsock probes under test against listeners of the test's own on 127.0.66.x; echoes
// go to 127.0.67.x.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>
#include <vector>

#include "link/icmp_packet.h"
#include "link/ipv4_text.h"
#include "link/probe_text.h"
#include "link/probes.h"
#include "link/win32/icmp_echo_win32.h"
#include "test_socket.h"

namespace quenlor {
namespace {

using wintest::Address;
using wintest::BindAnyPort;
using wintest::Socket;

// Collects the probes' diagnostic lines for one test.
class CapturedLines {
  public:
    CapturedLines() {
        SetDiagnosticSink([this](const std::string& line) { lines_.push_back(line); });
    }
    ~CapturedLines() { SetDiagnosticSink(StandardOutputSink()); }
    CapturedLines(const CapturedLines&) = delete;
    CapturedLines& operator=(const CapturedLines&) = delete;
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

class WinProbes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { wintest::StartWinsock(); }
};

TEST_F(WinProbes, OpenPortIsReachable) {
    Socket listener;
    const int port = BindAnyPort(listener, "127.0.66.1", 4, true);
    ASSERT_GT(port, 0);
    CapturedLines captured;
    EXPECT_TRUE(ProbeTcpPort("127.0.66.1", port, 1000));
    EXPECT_EQ(
        captured.Lines(),
        (std::vector<std::string>{"ret=1\n", "127.0.66.1:" + std::to_string(port) + " Sucess!\n"}));
}

TEST_F(WinProbes, RefusedPortIsUnreachable) {
    Socket closed;
    const int port = BindAnyPort(closed, "127.0.66.2", 0, false);
    ASSERT_GT(port, 0);
    closed.Close();  // nothing listens there now: the connect is refused
    CapturedLines captured;
    EXPECT_FALSE(ProbeTcpPort("127.0.66.2", port, 1000));
    ASSERT_EQ(captured.Lines().size(), 2u);
    EXPECT_EQ(captured.Lines()[1], "127.0.66.2:" + std::to_string(port) + " Faile!\n");
}

TEST_F(WinProbes, UnansweredConnectTimesOutPastOneSecond) {
    // A listener that never accepts, its queue filled by connects of our own: the kernel
    // drops further requests unanswered.
    Socket listener;
    const int port = BindAnyPort(listener, "127.0.66.3", 1, true);
    ASSERT_GT(port, 0);
    std::vector<Socket> fillers(8);
    for (auto& filler : fillers) {
        u_long nonBlocking = 1;
        ioctlsocket(filler.Get(), static_cast<long>(FIONBIO), &nonBlocking);
        const sockaddr_in target = Address("127.0.66.3", port);
        connect(filler.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof(target));
    }
    Sleep(200);
    CapturedLines captured;
    const DWORD start = GetTickCount();
    const bool reachable = ProbeTcpPort("127.0.66.3", port, 1500);
    const DWORD waited = GetTickCount() - start;
    if (reachable) {
        GTEST_SKIP() << "the listener's queue did not fill up here";
    }
    EXPECT_GE(waited, 1400u);
    EXPECT_EQ(
        captured.Lines(),
        (std::vector<std::string>{"ret=0\n", "127.0.66.3:" + std::to_string(port) + " Faile!\n"}));
}

TEST_F(WinProbes, AddressesThatAreNeverProbed) {
    for (const char* text : {"255.255.255.255", "127.0.66.256", "127.0.066.1", " 127.0.66.1",
                             "127.0.66", "localhost", ""}) {
        SCOPED_TRACE(text);
        CapturedLines captured;
        EXPECT_FALSE(ProbeTcpPort(text, 5555, 30));
        EXPECT_TRUE(captured.Lines().empty());
    }
}

TEST_F(WinProbes, BatchAnswersAndLinesMatchTheSingleProbe) {
    Socket listener;
    const int open = BindAnyPort(listener, "127.0.66.4", 16, true);
    Socket closed;
    const int refused = BindAnyPort(closed, "127.0.66.4", 0, false);
    ASSERT_GT(open, 0);
    ASSERT_GT(refused, 0);
    closed.Close();
    // More endpoints than one select can watch, so the batch is split.
    std::vector<Prober::Endpoint> endpoints = {{"127.0.66.4", open}, {"bad", open}};
    for (int i = 0; i < 300; ++i) {
        endpoints.emplace_back("127.0.66.4", refused);
    }
    endpoints.emplace_back("127.0.66.4", open);

    CapturedLines captured;
    const std::vector<bool> answers = SystemProbes().ProbeTcpPorts(endpoints, 2000);
    std::vector<bool> expected(endpoints.size(), false);
    expected.front() = true;
    expected.back() = true;
    EXPECT_EQ(answers, expected);
    const std::string openLine = "127.0.66.4:" + std::to_string(open) + " Sucess!\n";
    const std::string refusedLine = "127.0.66.4:" + std::to_string(refused) + " Faile!\n";
    std::vector<std::string> lines = {"ret=1\n", openLine};
    for (int i = 0; i < 300; ++i) {
        lines.push_back("ret=1\n");
        lines.push_back(refusedLine);
    }
    lines.push_back("ret=1\n");
    lines.push_back(openLine);
    EXPECT_EQ(captured.Lines(), lines);
}

TEST_F(WinProbes, PingAnswersOnLoopback) {
    CapturedLines captured;
    EXPECT_TRUE(PingHost("127.0.0.1", 1000));
    EXPECT_TRUE(captured.Lines().empty());
}

TEST_F(WinProbes, PingThroughTheIpHelperWhenTheRawSocketIsRefused) {
    CapturedLines captured;
    EXPECT_TRUE(
        PingHostWithIcmpApi(*ParseIpv4("127.0.0.1", Ipv4Form::Canonical), "127.0.0.1", 1000));
    EXPECT_TRUE(captured.Lines().empty());
}

TEST_F(WinProbes, PingOfABadAddressTextTimesOutOnce) {
    for (const char* text : {"127.0.0.01", "127.0.0.1 ", "255.255.255.255", "box"}) {
        SCOPED_TRACE(text);
        CapturedLines captured;
        EXPECT_FALSE(PingHost(text, 20));
        EXPECT_EQ(captured.Lines(), std::vector<std::string>{PingTimeoutLine()});
    }
}

// Every 127.x address answers on loopback, so the batch must hear all of 127.0.67.0-255,
// with bad texts, duplicates and the broadcast among them, exactly as the single probe.
TEST_F(WinProbes, PingBatchAnswersAndLinesMatchTheSingleProbe) {
    const std::vector<std::string> odd = {"127.0.67.01", "255.255.255.255", "127.0.67.7", "box",
                                          "127.0.0.1",   "127.0.67.256",    "127.0.67.7"};
    std::vector<std::string> addresses;
    for (int i = 0; i < 256; ++i) {
        addresses.push_back("127.0.67." + std::to_string(i));
        if (i % 37 == 0) {
            addresses.push_back(odd[static_cast<size_t>(i / 37)]);
        }
    }
    std::vector<bool> single;
    std::vector<std::string> singleLines;
    {
        CapturedLines captured;
        for (const auto& address : addresses) {
            single.push_back(PingHost(address, 200));
        }
        singleLines = captured.Lines();
    }
    std::vector<bool> expected;
    for (const auto& address : addresses) {
        expected.push_back(ProbeTarget(address).has_value());
    }
    ASSERT_EQ(single, expected);

    CapturedLines captured;
    EXPECT_EQ(SystemProbes().PingHosts(addresses, 200), single);
    EXPECT_EQ(captured.Lines(), singleLines);
    EXPECT_EQ(captured.Lines().size(), 4u);
}

// The batch a user without administrator rights gets: the same answers and lines as the
// single probe, the lines all written on this thread (the capture is not thread-safe).
TEST_F(WinProbes, PingBatchThroughTheIpHelperMatchesTheSingleProbe) {
    std::vector<std::string> addresses = {"127.0.68.01", "box", "255.255.255.255"};
    for (int i = 0; i < 100; ++i) {
        addresses.push_back("127.0.68." + std::to_string(i));
    }
    std::vector<bool> expected;
    for (const auto& address : addresses) {
        expected.push_back(ProbeTarget(address).has_value());
    }
    const DWORD self = GetCurrentThreadId();
    std::vector<std::string> lines;
    bool elsewhere = false;
    SetDiagnosticSink([&](const std::string& line) {
        elsewhere = elsewhere || GetCurrentThreadId() != self;
        lines.push_back(line);
    });
    const auto answers = PingHostsWithIcmpApi(addresses, 500);
    SetDiagnosticSink(StandardOutputSink());
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(lines, std::vector<std::string>(3, PingTimeoutLine()));
    EXPECT_FALSE(elsewhere);
}

TEST_F(WinProbes, PingBatchOfNothingOrOnlyBadTexts) {
    CapturedLines captured;
    EXPECT_TRUE(PingHostsConcurrently({}, 20).empty());
    EXPECT_EQ(PingHostsConcurrently({"127.0.0.01", "", "255.255.255.255"}, 20),
              (std::vector<bool>{false, false, false}));
    EXPECT_EQ(captured.Lines(), std::vector<std::string>(3, PingTimeoutLine()));
}

}  // namespace
}  // namespace quenlor
