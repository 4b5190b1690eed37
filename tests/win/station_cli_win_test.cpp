// quenlor-cli.exe station under wine, on the journal: stand-in boxes (listeners on 127.0.197.x,
// the adb stand-in answering for them) found by its rounds while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_child.h"
#include "fake_adb_session.h"
#include "ledger/ledger.h"
#include "station_events.h"
#include "test_socket.h"  // winsock2.h, which brings windows.h after it

namespace quenlor {
namespace {

namespace fs = std::filesystem;
using wintest::CliChild;
using wintest::CliRun;
using wintest::FakeAdbSession;
using wintest::Socket;

// What a box holds before its first write, as od prints it.
constexpr const char* kBlank = " 00 00 00 00 00 00\r\n";

std::string Serial(int n) {
    char text[33];
    std::snprintf(text, sizeof text, "%032X", 0xB000 + n);
    return text;
}

std::string At(int host) {
    return "127.0.197." + std::to_string(host);
}

std::string Endpoint(int host) {
    return At(host) + ":5555";
}

// The value of one string field of a JSON line of the station's.
std::string Field(const std::string& line, const std::string& key) {
    return test::JsonField(line, key);
}

struct Event {
    std::string Name, Address, Serial, Outcome;
};

std::vector<Event> EventsIn(const std::string& out) {
    std::vector<Event> events;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        events.push_back({Field(line, "event"), Field(line, "address"), Field(line, "serial"),
                          Field(line, "outcome")});
    }
    return events;
}

std::vector<Event> Of(const std::vector<Event>& events, const std::string& address) {
    std::vector<Event> found;
    for (const Event& event : events) {
        if (event.Address == address) {
            found.push_back(event);
        }
    }
    return found;
}

class WinStationCli : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { wintest::StartWinsock(); }

    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quenlor-station-cli-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ledger_ = (folder_ / "quenlor-ledger.csv").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string WithLedger(const std::string& arguments) const {
        return arguments + " --ledger \"" + ledger_ + "\"";
    }
    CliRun Cli(const std::string& arguments) {
        return wintest::RunCli(folder_, WithLedger(arguments));
    }

    void ImportSerials(int count) {
        {
            std::ofstream list(folder_ / "list.txt", std::ios::binary);
            for (int i = 0; i < count; ++i) {
                list << Serial(i) << "\r\n";
            }
        }
        const CliRun run = Cli("pool import list.txt");
        ASSERT_EQ(run.ExitCode, 0u) << run.Err;
    }

    // A box plugged in: its STB port and its ADB port (recipe 4's 5555) take connections.
    void PlugIn(int host) {
        for (int port : {30306, 5555}) {
            auto listener = std::make_unique<Socket>();
            const sockaddr_in address = wintest::Address(At(host).c_str(), port);
            ASSERT_EQ(
                bind(listener->Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
                0)
                << At(host) << ":" << port;
            ASSERT_EQ(listen(listener->Get(), SOMAXCONN), 0);
            listeners_.push_back(std::move(listener));
        }
    }

    fs::path folder_;
    std::string ledger_;
    std::vector<std::unique_ptr<Socket>> listeners_;
};

// Box 2 was burnt before the station started; box 1 is plugged in once the station has dealt
// with box 2. Box 1 is burnt once with the pool's next serial, box 2 is skipped, and the run
// ends by itself with exit code 0.
TEST_F(WinStationCli, AnArrivingBoxIsBurntOnceAndOneBurntBeforeIsSkipped) {
    ImportSerials(3);
    PlugIn(2);
    {
        FakeAdbSession adb;
        adb.When("adb connect " + Endpoint(2)).Out("connected to " + Endpoint(2) + "\n");
        AnswerAsEc6108v9(adb);
        adb.When("| od -An").Out(kBlank);
        const CliRun burn =
            Cli("burn --ip " + At(2) + " --model EC6108V9 --serial next --no-verify");
        ASSERT_EQ(burn.ExitCode, 0u) << burn.Out << burn.Err;
    }

    FakeAdbSession adb;
    adb.When("adb devices")
        .Out("List of devices attached\r\n" + Endpoint(1) + "\tdevice\r\n" + Endpoint(2) +
             "\tdevice\r\n\r\n");
    for (int host : {1, 2}) {
        adb.When("adb connect " + Endpoint(host)).Out("connected to " + Endpoint(host) + "\n");
    }
    AnswerAsEc6108v9Holding(adb, Serial(0), Endpoint(2));
    adb.When("| od -An").Out(kBlank);  // every other box

    CliChild station(folder_, WithLedger("station --start " + At(1) + " --end " + At(2) +
                                         " --stb-only --timeout-ms 200 --interval-ms 200 "
                                         "--until-idle 8 --no-verify --format json"));
    ASSERT_TRUE(station.Started());
    // Box 1 arrives only after the station's rounds have judged box 2, so it is found by a
    // later round, not the first.
    bool judged = false;
    for (int wait = 0; wait < 6000 && !judged && station.Running(); ++wait) {
        for (const Event& event : Of(EventsIn(station.OutSoFar()), At(2))) {
            judged = judged || event.Name == "skipped" || event.Name == "succeeded" ||
                     event.Name == "failed";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(judged) << station.OutSoFar();
    PlugIn(1);
    const CliRun run = station.Wait();
    EXPECT_EQ(run.ExitCode, 0u) << run.Out << run.Err;

    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("{\"time\": \"", 0), 0u) << line;
        EXPECT_EQ(line.back(), '}') << line;
    }
    const std::vector<Event> events = EventsIn(run.Out);
    // Box 2 ends skipped, once, whatever it was told on the way; its serial goes back.
    const std::vector<Event> burnt = Of(events, At(2));
    ASSERT_FALSE(burnt.empty()) << run.Out;
    EXPECT_EQ(burnt.front().Name, "arrived");
    EXPECT_EQ(burnt.back().Name, "skipped");
    EXPECT_EQ(burnt.back().Outcome, "already-burnt");
    for (const Event& event : burnt) {
        EXPECT_TRUE(event.Name != "succeeded" && event.Name != "failed") << run.Out;
        EXPECT_TRUE(event.Name != "skipped" || &event == &burnt.back()) << run.Out;
    }
    const std::vector<Event> arrived = Of(events, At(1));
    ASSERT_EQ(arrived.size(), 3u) << run.Out;
    EXPECT_EQ(arrived[0].Name, "arrived");
    EXPECT_EQ(arrived[1].Name, "burning");
    EXPECT_EQ(arrived[2].Name, "succeeded");
    EXPECT_EQ(arrived[2].Outcome, "succeeded");
    EXPECT_EQ(arrived[2].Serial, Serial(1));  // the pool's next after box 2's

    int serialLines = 0;
    for (const auto& adbRun : adb.Runs()) {
        if (adbRun.Line.find("seek=$((0x54))") != std::string::npos) {
            ++serialLines;
            EXPECT_EQ(adbRun.AndroidSerial, Endpoint(1)) << adbRun.Line;
            EXPECT_NE(adbRun.Line.find(Serial(1)), std::string::npos) << adbRun.Line;
        }
    }
    EXPECT_EQ(serialLines, 1);

    const auto records = ledger::OpenLedger(ledger_)->RecordsSince("");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Address, At(1));
    EXPECT_EQ(records[1].Serial, Serial(1));
    EXPECT_EQ(Cli("pool").Out, "free: 1\nreserved: 0\nheld: 0\nburnt: 2\nretired: 0\n");
}

}  // namespace
}  // namespace quenlor
