// One serial, one box, through quenlor-cli and the real adb against simulated boxes: whatever
// fails after a serial went to a box (the box, the process, the ledger), no other box is given
// that serial. Addresses 127.0.171.x are this test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "burn/model_table.h"
#include "burn/recipes.h"
#include "cli_process.h"
#include "ledger/ledger.h"
#include "pool_bench.h"
#include "postgres_server.h"
#include "simulated_boxes.h"
#include "temp_folder.h"
#include "test_adb_server.h"

namespace quenlor {
namespace {

using namespace std::chrono_literals;
using test::BoxSpec;

std::string At(int host) {
    return "127.0.171." + std::to_string(host);
}

BoxSpec Box(int host, const std::string& model) {
    return test::ModelBox(At(host), model);
}

std::string PoolSerial(int n) {
    return test::NumberedSerial("001122334455667788990000", n + 10000);
}

// A pool of serials in a folder of the test's own.
struct Bench : test::PoolBench {
    void Import(int count, const std::string& ledger) {
        PoolBench::Import(count, PoolSerial, ledger);
    }
};

// The serial column of a batch's CSV, by address.
std::vector<std::pair<std::string, std::string>> SerialsOf(const std::string& csv) {
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string field; fields.size() < 4 && std::getline(in, field, ',');) {
            fields.push_back(field);
        }
        if (fields.size() == 4 && !fields[3].empty()) {
            rows.emplace_back(fields[0], fields[3]);
        }
    }
    return rows;
}

// What each EC6108V9 box keeps at its serial's place; no value may sit on two boxes.
void ExpectNoSerialOnTwoBoxes(const test::SimulatedBoxes& boxes, std::size_t count) {
    std::set<std::string> seen;
    for (std::size_t box = 0; box < count; ++box) {
        const std::string stored = boxes.PartitionBytes(box, "mmcblk0p4", 0x54, 32);
        if (stored.find_first_not_of(std::string(1, '\0')) == std::string::npos) {
            continue;  // nothing written
        }
        EXPECT_TRUE(seen.insert(stored).second) << "on two boxes: " << stored;
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True once every box given has run a line of its recipe (the scan sends getprop only).
bool AllBurning(const test::SimulatedBoxes& boxes, const std::vector<std::size_t>& which) {
    return std::all_of(which.begin(), which.end(), [&](std::size_t box) {
        const std::vector<std::string> log = boxes.CommandLog(box);
        return std::any_of(log.begin(), log.end(), [](const std::string& command) {
            return command.find("dd of=") != std::string::npos;
        });
    });
}

void WaitUntilBurning(const test::SimulatedBoxes& boxes, const std::vector<std::size_t>& which) {
    for (int wait = 0; wait < 1500 && !AllBurning(boxes, which); ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(AllBurning(boxes, which));
}

TEST(PoolSafety, AFailureAfterTheSerialWentOutHoldsItAndOnlyAnEarlierOneFreesIt) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    std::vector<BoxSpec> specs = {Box(1, "EC6108V9"), Box(2, "EC6108V9"), Box(3, "EC6108V9"),
                                  Box(4, "EC6108V9"), Box(5, "MG100-U-M1_HN")};
    specs[1].DropOn = "seek=$((0x54))";  // drops at its serial line, after its MAC went out
    specs[4].DenyDataLocal = true;       // recipe 9: every key written, then the rights fail
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    bench.Import(10, bench.Ledger);

    // Nothing answers at .9: the connection fails before any line, so its serial is free again.
    const test::CliResult closed = test::RunCli({"burn", "--ip", At(9), "--model", "EC6108V9",
                                                 "--serial", "next", "--ledger", bench.Ledger},
                                                bench.Dir);
    EXPECT_EQ(closed.ExitCode, 1) << closed.Out << closed.Err;

    const test::CliResult first = test::RunCli(
        {"batch", "--start", At(1), "--end", At(2), "--format", "csv", "--ledger", bench.Ledger},
        bench.Dir);
    EXPECT_EQ(first.ExitCode, 1) << first.Out << first.Err;
    const test::CliResult rights = test::RunCli(
        {"batch", "--start", At(5), "--end", At(5), "--format", "csv", "--ledger", bench.Ledger},
        bench.Dir);
    EXPECT_EQ(rights.ExitCode, 1) << rights.Out << rights.Err;
    auto failed = SerialsOf(first.Out);
    const auto rightsRows = SerialsOf(rights.Out);
    failed.insert(failed.end(), rightsRows.begin(), rightsRows.end());
    ASSERT_EQ(failed.size(), 3u) << first.Out << rights.Out;
    EXPECT_EQ(failed[0].second, PoolSerial(0)) << "the closed port's serial came back first";

    {
        const auto ledger = ledger::OpenLedger(bench.Ledger);
        const std::vector<ledger::PoolEntry> held = ledger->Held();
        ASSERT_EQ(held.size(), 2u);
        std::set<std::string> heldAt;
        for (const auto& entry : held) {
            heldAt.insert(entry.Box.Address);
        }
        EXPECT_EQ(heldAt, (std::set<std::string>{At(2), At(5)}));
    }
    const test::CliResult listed =
        test::RunCli({"pool", "held", "--format", "json", "--ledger", bench.Ledger}, bench.Dir);
    EXPECT_NE(listed.Out.find("\"address\": \"" + At(2) + "\""), std::string::npos) << listed.Out;

    // The next boxes get serials no failed box was sent.
    const test::CliResult next = test::RunCli(
        {"batch", "--start", At(3), "--end", At(4), "--format", "csv", "--ledger", bench.Ledger},
        bench.Dir);
    EXPECT_EQ(next.ExitCode, 0) << next.Out << next.Err;
    for (const auto& [address, serial] : SerialsOf(next.Out)) {
        for (const auto& [failedAt, failedSerial] : failed) {
            if (failedAt != At(1)) {
                EXPECT_NE(serial, failedSerial)
                    << address << " got the serial held for " << failedAt;
            }
        }
    }
    ExpectNoSerialOnTwoBoxes(boxes, 4);
}

// A batch ended from outside after its boxes took and sent their serials: killed outright (no
// record), or asked to stop by SIGTERM or a closed terminal (the running boxes finish and are
// recorded). Once every reservation has aged, a batch on other boxes gets other serials.
TEST(PoolSafety, ABatchEndedFromOutsideNeverHasItsSerialsReissued) {
    for (const int signal : {SIGKILL, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Bench bench;
        test::TestAdbServer adb;
        ASSERT_TRUE(adb.Started());
        std::vector<BoxSpec> specs;
        for (int host = 11; host <= 15; ++host) {
            specs.push_back(Box(host, "EC6108V9"));
            specs.back().DelayMs = host <= 13 ? 120 : 0;
        }
        test::SimulatedBoxes boxes(specs);
        ASSERT_TRUE(boxes.Ready()) << boxes.Error();
        bench.Import(10, bench.Ledger);

        const std::string out = bench.Dir + "/first.csv";
        const pid_t child = test::StartCli({"batch", "--start", At(11), "--end", At(13), "--jobs",
                                            "3", "--format", "csv", "--ledger", bench.Ledger},
                                           bench.Dir, out);
        WaitUntilBurning(boxes, {0, 1, 2});
        ::kill(child, signal);
        const int exit = test::WaitExit(child);
        if (signal == SIGKILL) {
            EXPECT_EQ(exit, -SIGKILL);
        } else {
            EXPECT_EQ(exit, 130) << ReadFile(out) << ReadFile(out + ".err");
            EXPECT_EQ(SerialsOf(ReadFile(out)).size(), 3u) << ReadFile(out);
        }
        std::set<std::string> firstSerials;
        {
            // The store's clock moved past every reservation's lifetime.
            const auto later =
                std::chrono::system_clock::now() + ledger::kReservationLifetime + 1min;
            const auto ledger = ledger::OpenLedger(bench.Ledger, [later] { return later; });
            ledger->ExpireReservations();
            for (const auto& entry : ledger->Held()) {
                firstSerials.insert(entry.Serial);
            }
            for (const auto& record : ledger->RecordsSince("")) {
                firstSerials.insert(record.Serial);
            }
            EXPECT_EQ(firstSerials.size(), 3u);
        }
        const test::CliResult second = test::RunCli({"batch", "--start", At(14), "--end", At(15),
                                                     "--format", "csv", "--ledger", bench.Ledger},
                                                    bench.Dir);
        EXPECT_EQ(second.ExitCode, 0) << second.Out << second.Err;
        for (const auto& [address, serial] : SerialsOf(second.Out)) {
            EXPECT_EQ(firstSerials.count(serial), 0u) << address << " got " << serial;
        }
        ExpectNoSerialOnTwoBoxes(boxes, 5);
    }
}

// The ledger's server stops while the boxes burn: the burns stand, their records wait in the
// spool and reach the ledger on its next open; the batch says so and exits 5.
TEST(PoolSafety, ALedgerLostMidBatchSpoolsTheRecordsAndExitsFive) {
    Bench bench;
    test::PostgresServer server;
    const std::string url = server.NewDatabase();
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    std::vector<BoxSpec> specs = {Box(21, "EC6108V9"), Box(22, "EC6108V9")};
    for (BoxSpec& spec : specs) {
        spec.DelayMs = 150;
    }
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    bench.Import(5, url);

    const std::string out = bench.Dir + "/batch.csv";
    const pid_t child = test::StartCli({"batch", "--start", At(21), "--end", At(22), "--jobs", "2",
                                        "--format", "csv", "--ledger", url},
                                       bench.Dir, out);
    WaitUntilBurning(boxes, {0, 1});
    server.Stop();
    EXPECT_EQ(test::WaitExit(child), 5) << ReadFile(out) << ReadFile(out + ".err");
    EXPECT_NE(ReadFile(out).find("本次烧写未记录"), std::string::npos) << ReadFile(out);
    server.Start();

    const test::CliResult pool = test::RunCli({"pool", "--ledger", url}, bench.Dir);
    EXPECT_EQ(pool.ExitCode, 0) << pool.Err;
    EXPECT_NE(pool.Err.find("2 spooled record(s)"), std::string::npos) << pool.Err;
    EXPECT_NE(pool.Out.find("burnt: 2"), std::string::npos) << pool.Out;
    const auto ledger = ledger::OpenLedger(url);
    EXPECT_EQ(ledger->RecordsSince("").size(), 2u);
    EXPECT_EQ(ledger->Counts().Free, 3);
}

// A serial typed by hand that a running batch has taken is refused, naming who has it.
TEST(PoolSafety, ATypedSerialTakenByARunningBatchIsRefused) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    std::vector<BoxSpec> specs = {Box(31, "EC6108V9"), Box(32, "EC6108V9"), Box(34, "EC6108V9")};
    specs[0].DelayMs = 150;
    specs[1].DelayMs = 150;
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    bench.Import(5, bench.Ledger);

    const std::string out = bench.Dir + "/batch.csv";
    const pid_t child = test::StartCli({"batch", "--start", At(31), "--end", At(32), "--jobs", "1",
                                        "--format", "csv", "--ledger", bench.Ledger},
                                       bench.Dir, out);
    WaitUntilBurning(boxes, {0});
    const test::CliResult typed =
        test::RunCli({"burn", "--ip", At(34), "--model", "EC6108V9", "--serial", PoolSerial(0),
                      "--ledger", bench.Ledger},
                     bench.Dir);
    EXPECT_EQ(typed.ExitCode, 3) << typed.Out << typed.Err;
    EXPECT_NE(typed.Err.find("串号正在使用"), std::string::npos) << typed.Err;
    EXPECT_NE(typed.Err.find(At(31)), std::string::npos) << typed.Err;
    EXPECT_EQ(test::WaitExit(child), 0) << ReadFile(out + ".err");
    ExpectNoSerialOnTwoBoxes(boxes, 3);
}

// A second batch over a bench that succeeded burns nothing: each box holds a serial the ledger
// records as burnt. --overwrite asks for it anyway; a single burn is refused without it.
TEST(PoolSafety, ASecondBatchOverABurntBenchBurnsNothingUnasked) {
    Bench bench;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    // The third keeps only its serial's first 20 digits (aml_keys); its MAC says the rest.
    test::SimulatedBoxes boxes({Box(41, "EC6108V9"), Box(42, "EC6108V9"), Box(43, "MGV2000-U_HN")});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    bench.Import(6, bench.Ledger);
    const std::vector<std::string> batch = {"batch",    "--start", At(41),     "--end",     At(43),
                                            "--format", "csv",     "--ledger", bench.Ledger};
    const test::CliResult first = test::RunCli(batch, bench.Dir);
    ASSERT_EQ(first.ExitCode, 0) << first.Out << first.Err;
    const std::string stored = boxes.PartitionBytes(0, "mmcblk0p4", 0x54, 32);

    const test::CliResult second = test::RunCli(batch, bench.Dir);
    EXPECT_EQ(second.ExitCode, 0) << second.Out << second.Err;
    EXPECT_EQ(std::count(second.Out.begin(), second.Out.end(), '\n'), 4) << second.Out;
    for (const std::string& address : {At(41), At(42), At(43)}) {
        const std::size_t row = second.Out.find(address + ",");
        ASSERT_NE(row, std::string::npos) << second.Out;
        const std::string line = second.Out.substr(row, second.Out.find('\n', row) - row);
        EXPECT_NE(line.find("already-burnt"), std::string::npos) << line;
    }
    EXPECT_NE(second.Out.find("该机顶盒已有串号 " + stored), std::string::npos) << second.Out;
    EXPECT_EQ(boxes.PartitionBytes(0, "mmcblk0p4", 0x54, 32), stored);
    {
        const auto ledger = ledger::OpenLedger(bench.Ledger);
        EXPECT_EQ(ledger->RecordsSince("").size(), 3u) << "nothing recorded of burns not made";
        EXPECT_EQ(ledger->Counts().Free, 3);
        EXPECT_EQ(ledger->Counts().Reserved, 0);
    }

    const test::CliResult single = test::RunCli({"burn", "--ip", At(41), "--model", "EC6108V9",
                                                 "--serial", "next", "--ledger", bench.Ledger},
                                                bench.Dir);
    EXPECT_EQ(single.ExitCode, 3) << single.Out << single.Err;
    EXPECT_NE(single.Err.find("--overwrite"), std::string::npos) << single.Err;
    EXPECT_EQ(boxes.PartitionBytes(0, "mmcblk0p4", 0x54, 32), stored);

    const test::CliResult overwrite =
        test::RunCli({"burn", "--ip", At(41), "--model", "EC6108V9", "--serial", "next", "--ledger",
                      bench.Ledger, "--overwrite"},
                     bench.Dir);
    EXPECT_EQ(overwrite.ExitCode, 0) << overwrite.Out << overwrite.Err;
    EXPECT_NE(boxes.PartitionBytes(0, "mmcblk0p4", 0x54, 32), stored);
    const auto records = ledger::OpenLedger(bench.Ledger)->RecordsSince("");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records.back().PreviousSerial, stored) << "the record says what it overwrote";
}

// Two benches on one PostgreSQL database, one of them with a clock eleven minutes ahead (past
// a reservation's lifetime), burning at the same time: the reservations age on the server's
// clock, so the fast bench takes none of the other's serials.
TEST(PoolSafety, TwoBenchesWhoseClocksDifferByElevenMinutesShareNoSerial) {
    test::PostgresServer server;
    const std::string url = server.NewDatabase();
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    std::vector<BoxSpec> specs;
    for (int host = 61; host <= 66; ++host) {
        specs.push_back(Box(host, "EC6108V9"));
        // The first bench's boxes answer slowly: its serials stay reserved, not yet sent, for
        // seconds while the second bench takes its own.
        specs.back().DelayMs = host <= 63 ? 500 : 150;
    }
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    Bench slow;
    Bench fast;
    std::ofstream(slow.Dir + "/config.ini") << "[Quenlor]\nBenchName=慢台\n";
    std::ofstream(fast.Dir + "/config.ini") << "[Quenlor]\nBenchName=快台\n";
    slow.Import(8, url);

    const std::string slowOut = slow.Dir + "/batch.csv";
    const pid_t slowChild = test::StartCli({"batch", "--start", At(61), "--end", At(63), "--jobs",
                                            "3", "--format", "csv", "--ledger", url},
                                           slow.Dir, slowOut);
    {
        const auto watch = ledger::OpenLedger(url);
        for (int wait = 0; wait < 1500 && watch->Counts().Reserved == 0; ++wait) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_GT(watch->Counts().Reserved, 0);
    }
    // The monotonic clocks stay true: only the wall clock, which a bench could set wrong, moves.
    // libfaketime is preloaded ahead of the sanitizer's runtime in the instrumented builds.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> fakeClock = {
        "FAKETIME_DONT_FAKE_MONOTONIC=1",
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
    const std::string fastOut = fast.Dir + "/batch.csv";
    const pid_t fastChild =
        test::StartCli({"batch", "--start", At(64), "--end", At(66), "--jobs", "3", "--format",
                        "csv", "--ledger", url},
                       fast.Dir, fastOut, {"/usr/bin/faketime", "-f", "+11m"}, fakeClock);

    EXPECT_EQ(test::WaitExit(slowChild), 0) << ReadFile(slowOut) << ReadFile(slowOut + ".err");
    EXPECT_EQ(test::WaitExit(fastChild), 0) << ReadFile(fastOut) << ReadFile(fastOut + ".err");
    std::set<std::string> serials;
    for (const std::string& out : {slowOut, fastOut}) {
        for (const auto& [address, serial] : SerialsOf(ReadFile(out))) {
            EXPECT_TRUE(serials.insert(serial).second) << serial << " twice, at " << address;
        }
    }
    EXPECT_EQ(serials.size(), 6u) << ReadFile(slowOut) << ReadFile(fastOut);
    const auto ledger = ledger::OpenLedger(url);
    EXPECT_EQ(ledger->Counts().Burnt, 6);
    EXPECT_EQ(ledger->Counts().Free, 2);
    ExpectNoSerialOnTwoBoxes(boxes, 6);
}

}  // namespace
}  // namespace quenlor
