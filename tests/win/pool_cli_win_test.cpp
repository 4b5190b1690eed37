// quenlor-cli.exe's serial pool under wine, on the journal: pool import, pool, a batch over
// stand-in boxes (listeners on 127.0.68.x, the adb stand-in answering for them) and
// burn --serial next. Each line a burn sends reaches adb with its own box's ANDROID_SERIAL,
// though the boxes run at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "cli_child.h"
#include "fake_adb_session.h"
#include "ledger/ledger.h"
#include "test_socket.h"  // winsock2.h, which brings windows.h after it

namespace quenlor {
namespace {

namespace fs = std::filesystem;
using wintest::CliRun;
using wintest::FakeAdbSession;
using wintest::Socket;

std::string Serial(int n) {
    char text[33];
    std::snprintf(text, sizeof text, "%032X", 0xA000 + n);
    return text;
}

std::string At(int host) {
    return "127.0.68." + std::to_string(host);
}

class WinPoolCli : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { wintest::StartWinsock(); }

    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quenlor-pool-cli-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ledger_ = (folder_ / "quenlor-ledger.csv").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // quenlor-cli.exe in the test's folder, with --ledger added.
    CliRun Cli(const std::string& arguments) {
        return wintest::RunCli(folder_, arguments + " --ledger \"" + ledger_ + "\"");
    }

    void WriteList(int count) {
        std::ofstream list(folder_ / "list.txt", std::ios::binary);
        list << "\xEF\xBB\xBF";
        for (int i = 0; i < count; ++i) {
            list << Serial(i) << "\r\n";
        }
        list << "not a serial\r\n";
    }

    // A box: its STB port and its ADB port (recipe 4's 5555) take connections.
    void AddBox(int host, FakeAdbSession& adb) {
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
        const std::string endpoint = At(host) + ":5555";
        adb.When("adb connect " + endpoint).Out("connected to " + endpoint + "\n");
    }

    // What every EC6108V9 stand-in says; lines not named here print nothing.
    static void AnswerAsBoxes(FakeAdbSession& adb) {
        adb.When("ro.build.equipment").Out("EC6108V9\r\r\n");
        adb.When("ro.build.id").Out("20240101\r\r\n");
        adb.When("ro.product.model").Out("EC6108V9\r\r\n");
        adb.When("adb get-state").Out("device\n");
        AnswerAsBlank(adb);
    }

    // What a box holds before the first write: nothing yet.
    static void AnswerAsBlank(FakeAdbSession& adb) {
        adb.When("| od -An").Out(" 00 00 00 00 00 00\r\n");
    }

    fs::path folder_;
    std::string ledger_;
    std::vector<std::unique_ptr<Socket>> listeners_;
};

TEST_F(WinPoolCli, PoolImportThenABatchOfFourBoxesEachWithItsOwnSerialAndEnvironment) {
    WriteList(6);
    CliRun run = Cli("pool import list.txt");
    EXPECT_EQ(run.ExitCode, 0u) << run.Err;
    EXPECT_EQ(run.Out, "added: 6\nalready: 0\nmac-clash: 0\nbad-mac: 0\ninvalid: 1\n");
    EXPECT_EQ(Cli("pool import list.txt").Out,
              "added: 0\nalready: 6\nmac-clash: 0\nbad-mac: 0\ninvalid: 1\n");
    EXPECT_EQ(Cli("pool").Out, "free: 6\nreserved: 0\nheld: 0\nburnt: 0\nretired: 0\n");

    FakeAdbSession adb;
    for (int host = 1; host <= 4; ++host) {
        AddBox(host, adb);
    }
    AnswerAsBoxes(adb);
    run = Cli("batch --start " + At(1) + " --end " + At(4) +
              " --stb-only --timeout-ms 200 --no-verify --jobs 4 --format csv");
    ASSERT_EQ(run.ExitCode, 0u) << run.Out << run.Err;

    // address,port,model,serial,mac,outcome,...: each box succeeded with a serial of its own,
    // taken in address order.
    std::map<std::string, std::string> boxOfSerial;
    std::istringstream rows(run.Out);
    std::string row;
    std::getline(rows, row);
    for (int host = 1; std::getline(rows, row); ++host) {
        std::vector<std::string> fields;
        std::istringstream cells(row);
        for (std::string cell; fields.size() < 6 && std::getline(cells, cell, ',');) {
            fields.push_back(cell);
        }
        ASSERT_EQ(fields.size(), 6u) << row;
        EXPECT_EQ(fields[0], At(host));
        EXPECT_EQ(fields[3], Serial(host - 1));
        EXPECT_EQ(fields[5], "succeeded") << row;
        boxOfSerial[fields[3]] = fields[0] + ":5555";
    }
    ASSERT_EQ(boxOfSerial.size(), 4u) << run.Out;

    // Recipe 4's second line carries the serial and names no box: adb must have found the
    // box of that serial in its own environment.
    int recipeLines = 0;
    for (const auto& adbRun : adb.Runs()) {
        if (adbRun.Line.find("seek=$((0x54))") == std::string::npos) {
            continue;
        }
        ++recipeLines;
        bool matched = false;
        for (const auto& [serial, endpoint] : boxOfSerial) {
            if (adbRun.Line.find(serial) != std::string::npos) {
                EXPECT_EQ(adbRun.AndroidSerial, endpoint) << adbRun.Line;
                matched = true;
            }
        }
        EXPECT_TRUE(matched) << adbRun.Line;
    }
    EXPECT_EQ(recipeLines, 4);

    EXPECT_EQ(Cli("pool").Out, "free: 2\nreserved: 0\nheld: 0\nburnt: 4\nretired: 0\n");
    const auto records = ledger::OpenLedger(ledger_)->RecordsSince("");
    ASSERT_EQ(records.size(), 4u);
    std::set<std::string> serials;
    for (const auto& record : records) {
        EXPECT_EQ(record.Outcome, ledger::kOutcomeSucceeded);
        EXPECT_EQ(boxOfSerial[record.Serial], record.Address + ":5555");
        serials.insert(record.Serial);
    }
    EXPECT_EQ(serials.size(), 4u);
}

TEST_F(WinPoolCli, BurnSerialNextTakesFromThePoolUntilItIsEmpty) {
    WriteList(1);
    ASSERT_EQ(Cli("pool import list.txt").ExitCode, 0u);
    FakeAdbSession adb;
    AddBox(9, adb);
    AnswerAsBoxes(adb);
    const std::string burn = "burn --ip " + At(9) + " --model EC6108V9 --serial next --no-verify";

    CliRun run = Cli(burn);
    EXPECT_EQ(run.ExitCode, 0u) << run.Out << run.Err;
    EXPECT_EQ(run.Out.rfind("serial: " + Serial(0) + "\n", 0), 0u) << run.Out;
    EXPECT_EQ(Cli("pool").Out, "free: 0\nreserved: 0\nheld: 0\nburnt: 1\nretired: 0\n");

    run = Cli(burn);
    EXPECT_EQ(run.ExitCode, 4u);
    EXPECT_NE(run.Err.find("串号已用完"), std::string::npos) << run.Err;
}

// The box dropped during its lines, after the serial went out: the serial may sit on it, so it
// is held for that box and handed to no other.
TEST_F(WinPoolCli, AFailedBurnAfterItsLinesHoldsItsSerialForItsBox) {
    WriteList(2);
    ASSERT_EQ(Cli("pool import list.txt").ExitCode, 0u);
    FakeAdbSession adb;
    AddBox(10, adb);
    adb.When("adb get-state").Out("offline\n");  // the box dropped during its lines
    AnswerAsBlank(adb);
    CliRun run = Cli("burn --ip " + At(10) + " --model EC6108V9 --serial next --no-verify");
    EXPECT_EQ(run.ExitCode, 1u) << run.Out << run.Err;
    EXPECT_EQ(Cli("pool").Out, "free: 1\nreserved: 0\nheld: 1\nburnt: 0\nretired: 0\n");
    const auto records = ledger::OpenLedger(ledger_)->RecordsSince("");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Serial, Serial(0));
    EXPECT_EQ(records[0].Outcome, ledger::kOutcomeFailed);
}

// The journal binds a held serial to the box's hardware identity, not its address: a blank box
// put where a failed one stood gets a serial of its own; the first box, back, gets its held one.
TEST_F(WinPoolCli, AHeldSerialGoesBackToItsOwnBoxNotToTheNextAtItsAddress) {
    WriteList(3);
    ASSERT_EQ(Cli("pool import list.txt").ExitCode, 0u);
    const std::string first = "1501004d3447424432520bd1a8e0f2aa";
    const std::string burn = "burn --ip " + At(13) + " --model EC6108V9 --serial next --no-verify";
    const auto boxWithId = [](FakeAdbSession& adb, const std::string& cid) {
        adb.When("device/cid").Out(cid + "\r\n");
    };
    {
        FakeAdbSession adb;
        AddBox(13, adb);
        boxWithId(adb, first);
        adb.When("adb get-state").Out("offline\n");  // dropped after the serial went out
        AnswerAsBlank(adb);
        const CliRun run = Cli(burn);
        ASSERT_EQ(run.ExitCode, 1u) << run.Out << run.Err;
    }
    {
        FakeAdbSession adb;
        adb.When("adb connect " + At(13) + ":5555").Out("connected to " + At(13) + ":5555\n");
        boxWithId(adb, "1501004d34474244325200000000beef");
        AnswerAsBoxes(adb);
        const CliRun run = Cli(burn);
        EXPECT_EQ(run.ExitCode, 0u) << run.Out << run.Err;
        EXPECT_EQ(run.Out.rfind("serial: " + Serial(1) + "\n", 0), 0u) << run.Out;
    }
    FakeAdbSession adb;
    adb.When("adb connect " + At(13) + ":5555").Out("connected to " + At(13) + ":5555\n");
    boxWithId(adb, first);
    AnswerAsBoxes(adb);
    const CliRun run = Cli(burn);
    EXPECT_EQ(run.ExitCode, 0u) << run.Out << run.Err;
    EXPECT_EQ(run.Out.rfind("serial: " + Serial(0) + "\n", 0), 0u) << run.Out;
    EXPECT_EQ(Cli("pool").Out, "free: 1\nreserved: 0\nheld: 0\nburnt: 2\nretired: 0\n");
}

// read: what a box burnt from the pool holds, with the journal's record of that serial.
TEST_F(WinPoolCli, ReadShowsWhatABurntBoxHoldsAndItsRecord) {
    WriteList(1);
    ASSERT_EQ(Cli("pool import list.txt").ExitCode, 0u);
    const std::string endpoint = At(11) + ":5555";
    {
        FakeAdbSession adb;
        AddBox(11, adb);
        AnswerAsBoxes(adb);
        const CliRun burn =
            Cli("burn --ip " + At(11) + " --model EC6108V9 --serial next --no-verify");
        ASSERT_EQ(burn.ExitCode, 0u) << burn.Out << burn.Err;
    }
    // Serial(0) ends in 00000000A000: its MAC's raw bytes at 0x24, its text at 0x54.
    FakeAdbSession adb;
    adb.When("adb connect " + endpoint).Out("connected to " + endpoint + "\n");
    AnswerAsEc6108v9Holding(adb, Serial(0));
    const CliRun read = Cli("read --ip " + At(11) + " --model EC6108V9 --format json");
    EXPECT_EQ(read.ExitCode, 0u) << read.Out << read.Err;
    const std::string head = "{\"address\": \"" + At(11) +
                             "\", \"port\": 5555, \"model\": \"EC6108V9\", \"box_id\": \"\", "
                             "\"readable\": true, "
                             "\"serial\": \"" +
                             Serial(0) +
                             "\", \"mac\": \"00:00:00:00:A0:00\", \"ledger\": {\"time\": \"";
    EXPECT_EQ(read.Out.rfind(head, 0), 0u) << read.Out;
    const std::string tail =
        "\"address\": \"" + At(11) +
        "\", \"outcome\": \"succeeded\", \"box_id\": \"\", \"duplicate\": false}}\n";
    EXPECT_TRUE(read.Out.size() > tail.size() &&
                read.Out.compare(read.Out.size() - tail.size(), tail.size(), tail) == 0)
        << read.Out;
}

// A box that holds a serial the journal records as burnt is not burnt again unasked: burn
// refuses naming --overwrite, the batch skips it; --overwrite burns it and the record says
// what it overwrote.
TEST_F(WinPoolCli, ABurntBoxIsNotBurntAgainUnasked) {
    WriteList(3);
    ASSERT_EQ(Cli("pool import list.txt").ExitCode, 0u);
    {
        FakeAdbSession adb;
        AddBox(12, adb);
        AnswerAsBoxes(adb);
        const CliRun burn =
            Cli("burn --ip " + At(12) + " --model EC6108V9 --serial next --no-verify");
        ASSERT_EQ(burn.ExitCode, 0u) << burn.Out << burn.Err;
    }
    // The same box (its listeners stay), now holding that serial.
    FakeAdbSession adb;
    const std::string endpoint = At(12) + ":5555";
    adb.When("adb connect " + endpoint).Out("connected to " + endpoint + "\n");
    AnswerAsEc6108v9Holding(adb, Serial(0));
    const std::string burn = "burn --ip " + At(12) + " --model EC6108V9 --serial next --no-verify";
    CliRun run = Cli(burn);
    EXPECT_EQ(run.ExitCode, 3u) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("--overwrite"), std::string::npos) << run.Err;

    run = Cli("batch --start " + At(12) + " --end " + At(12) +
              " --stb-only --timeout-ms 200 --no-verify --format csv");
    EXPECT_EQ(run.ExitCode, 0u) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("already-burnt"), std::string::npos) << run.Out;
    EXPECT_EQ(Cli("pool").Out, "free: 2\nreserved: 0\nheld: 0\nburnt: 1\nretired: 0\n");

    run = Cli(burn + " --overwrite");
    EXPECT_EQ(run.ExitCode, 0u) << run.Out << run.Err;
    const auto records = ledger::OpenLedger(ledger_)->RecordsSince("");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Serial, Serial(1));
    EXPECT_EQ(records[1].PreviousSerial, Serial(0));
}

}  // namespace
}  // namespace quenlor
