// AdbConnect and the device probe on Windows, judged from what the adb stand-in prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/box_hardware_id.h"
#include "discovery/device_probe.h"
#include "fake_adb_session.h"
#include "link/adb_connect.h"
#include "listed_prober.h"
#include "recording_runner.h"
#include "test_socket.h"

namespace quenlor {
namespace {

using test::RecordingRunner;
using wintest::FakeAdbSession;
using wintest::ListedProber;
using wintest::Socket;
using Lines = std::vector<std::string>;

class WinAdbLink : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        wintest::StartWinsock();
        SetDiagnosticSink({});
    }
    static void TearDownTestSuite() { SetDiagnosticSink(StandardOutputSink()); }
};

TEST_F(WinAdbLink, ConnectIsJudgedFromAdbOutput) {
    const char* box = "127.0.66.20";
    // A listener on a free port, so the 30 ms probe of AdbConnect passes for real.
    Socket listener;
    const int port = wintest::BindAnyPort(listener, box, 8, true);
    ASSERT_GT(port, 0);
    const std::string endpoint = std::string(box) + ":" + std::to_string(port);
    struct Case {
        std::string Reply;
        bool Connected;
    };
    const std::vector<Case> cases = {
        {"* daemon started successfully\nconnected to " + endpoint + "\n", true},
        {"already connected to " + endpoint + "\r\n", true},
        {"* daemon started successfully\nfailed to connect to '" + endpoint +
             "': unable to connect\n",
         false},
        // Only adb's own word for this address counts as connected.
        {"Unable to connect\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reply);
        FakeAdbSession adb;
        adb.When("adb connect").Out(c.Reply);
        EXPECT_EQ(AdbConnect(box, port) == AdbConnectOutcome::Connected, c.Connected);
        const auto runs = adb.Runs();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].Line, "adb connect " + endpoint);
    }
}

TEST_F(WinAdbLink, ClosedPortRunsNoAdb) {
    const char* box = "127.0.66.21";
    Socket listener;
    const int port = wintest::BindAnyPort(listener, box, 8, true);
    listener.Close();
    FakeAdbSession adb;
    adb.When("").Out("connected to\n");
    EXPECT_EQ(AdbConnect(box, port, SystemRunner(), SystemProbes()), AdbConnectOutcome::PortClosed);
    EXPECT_TRUE(adb.Runs().empty());
}

TEST_F(WinAdbLink, DeviceProbeOutcomes) {
    const std::string box = "127.0.66.22";
    auto at = [&](int port) { return box + ":" + std::to_string(port); };
    auto record = [&](bool found, std::string port, std::string equipment = "",
                      std::string buildId = "", std::string model = "") {
        DeviceRecord r;
        r.Found = found;
        r.Address = box;
        r.Port = std::move(port);
        r.Equipment = std::move(equipment);
        r.BuildId = std::move(buildId);
        r.Model = std::move(model);
        return r;
    };
    const Lines all = {"adb disconnect " + at(5888),
                       "adb connect " + at(5888),
                       "adb -s " + at(5888) + " shell getprop ro.build.equipment",
                       "adb -s " + at(5888) + " shell getprop ro.build.id",
                       "adb -s " + at(5888) + " shell getprop ro.product.model",
                       BoxIdLine(at(5888))};
    struct Case {
        const char* Name;
        Lines Open;
        Lines Pinged;
        std::string ConnectReply;
        DeviceRecord Expected;
        Lines Sent;
    };
    const std::vector<Case> cases = {
        {"silent address", {}, {}, "", record(false, ""), {}},
        {"host without adb", {}, {box}, "", record(true, ""), {}},
        {"box that connects",
         {at(5888), at(30016)},
         {box},
         "connected to " + at(5888) + "\n",
         [&] {
             DeviceRecord r = record(true, "5888", "HG680-FJ", "QP1A.191105.004", "");
             r.BoxId = "15010038474e443352016b2f1a3f6d00";
             return r;
         }(),
         all},
        {"box that refuses",
         {at(5888)},
         {box},
         "unable to connect to " + at(5888) + "\n",
         record(true, "5888"),
         {all[0], all[1]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeAdbSession adb;
        adb.When("adb connect").Out(c.ConnectReply);
        // What a Windows adb client hands on: the box's line end as "\r\r\n"; an unset
        // property is the line end alone.
        adb.When("ro.build.equipment").Out("HG680-FJ\r\r\n");
        adb.When("ro.build.id").Out("QP1A.191105.004\r\r\n");
        adb.When("ro.product.model").Out("\r\r\n");
        adb.When("/proc/cpuinfo")
            .Out("15010038474E443352016B2F1A3F6D00\r\r\n\r\r\nProcessor\r\r\n");
        RecordingRunner runner;
        ListedProber prober(c.Open, c.Pinged);
        EXPECT_EQ(ProbeDevice(box, ProbeOptions{}, runner, prober), c.Expected);
        EXPECT_EQ(runner.Lines(), c.Sent);
        EXPECT_EQ(adb.Runs().size(), c.Sent.size());
    }
}

}  // namespace
}  // namespace quenlor
