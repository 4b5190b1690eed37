// A box is known by its hardware identity, never by its address: through quenlor-cli batch, the
// real adb and simulated boxes, with what the boxes store read back. A blank box put where a
// failed one stood gets a serial of its own; boxes of a family that cannot be read back are
// not burnt twice; clones of one identity are told as such. Addresses 127.0.173.x are this
// test's own.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "burn/model_table.h"
#include "burn/recipes.h"
#include "burn/serial_rules.h"
#include "cli_process.h"
#include "ledger/ledger.h"
#include "pool_bench.h"
#include "simulated_boxes.h"
#include "temp_folder.h"
#include "test_adb_server.h"

namespace quenlor {
namespace {

using test::BoxSpec;

std::string At(int host) {
    return "127.0.173." + std::to_string(host);
}

BoxSpec Box(int host, const std::string& model) {
    return test::ModelBox(At(host), model);
}

std::string PoolSerial(int n) {
    return test::NumberedSerial("001122334455667788990000", n + 20000);
}

struct Bench : test::PoolBench {
    void Import(int count) { PoolBench::Import(count, PoolSerial); }
    test::CliResult Batch(int first, int last, std::vector<std::string> more = {}) const {
        std::vector<std::string> args{"batch",    "--start", At(first),  "--end", At(last),
                                      "--format", "csv",     "--ledger", Ledger};
        args.insert(args.end(), more.begin(), more.end());
        return test::RunCli(args, Dir);
    }
    std::unique_ptr<ledger::Ledger> Open() const { return ledger::OpenLedger(Ledger); }
};

std::vector<std::vector<std::string>> Rows(const std::string& csv) {
    return test::BatchRows(csv);
}

// What an EC6108V9 box keeps at its serial's place.
std::string StoredSerial(const test::SimulatedBoxes& boxes, std::size_t box) {
    return boxes.PartitionBytes(box, "mmcblk0p4", 0x54, 32);
}

// The station's everyday case: a box fails after its serial's MAC went out, is taken away to be
// reworked, and a blank box is put at the same place (unburnt boxes share a default MAC, so
// DHCP gives it the same address). It gets a serial of its own; the first box's stays held
// for that box.
TEST(BoxIdentity, ABlankBoxWhereAFailedOneStoodGetsASerialOfItsOwn) {
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    Bench bench;
    bench.Import(3);
    std::string held;
    std::string firstId;
    {
        BoxSpec failing = Box(11, "EC6108V9");
        failing.DropOn = "seek=$((0x54))";  // its serial line, after the MAC line went out
        test::SimulatedBoxes first({failing});
        ASSERT_TRUE(first.Ready()) << first.Error();
        firstId = first.CidOf(0);
        const test::CliResult run = bench.Batch(11, 11);
        EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
        const auto rows = Rows(run.Out);
        ASSERT_EQ(rows.size(), 1u) << run.Out;
        held = rows[0][3];
        EXPECT_EQ(rows[0][5], "failed");
        EXPECT_EQ(first.PartitionBytes(0, "mmcblk0p4", 0x24, 6), SerialToMacBytes(held))
            << "the MAC went out: the first box may carry this serial's identity";
    }
    BoxSpec blank = Box(11, "EC6108V9");
    test::SimulatedBoxes second({blank});
    ASSERT_TRUE(second.Ready()) << second.Error();
    ASSERT_NE(second.CidOf(0), firstId);
    const test::CliResult run = bench.Batch(11, 11);
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    const auto rows = Rows(run.Out);
    ASSERT_EQ(rows.size(), 1u) << run.Out;
    EXPECT_EQ(rows[0][5], "succeeded");
    EXPECT_NE(rows[0][3], held);
    EXPECT_EQ(StoredSerial(second, 0), rows[0][3]) << "what the new box holds is its own serial";

    const auto book = bench.Open();
    const auto entries = book->PoolEntries({held});
    ASSERT_TRUE(entries[0].has_value());
    EXPECT_EQ(entries[0]->State, ledger::PoolState::Held);
    EXPECT_EQ(entries[0]->Box.BoxId, firstId) << "held for the first box, not its address";
    const auto records = book->RecordsSince("");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].BoxId, second.CidOf(0));
}

// Boxes whose family keeps its serial where it cannot be read back (a firmware tool's store):
// a second batch finds them burnt by their hardware identity and takes no serial for them, so
// an empty pool is no reason to stop.
TEST(BoxIdentity, UnreadableFamiliesAreNotBurntTwice) {
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    Bench bench;
    bench.Import(2);
    test::SimulatedBoxes boxes({Box(21, "E900V21E"), Box(22, "E900V21E")});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const test::CliResult first = bench.Batch(21, 22);
    ASSERT_EQ(first.ExitCode, 0) << first.Out << first.Err;
    const std::string stored0 = boxes.ToolValue(0, "skset", "sn");
    const std::string stored1 = boxes.ToolValue(1, "skset", "sn");
    EXPECT_NE(stored0, stored1);

    const test::CliResult second = bench.Batch(21, 22);
    EXPECT_EQ(second.ExitCode, 0) << second.Out << second.Err;
    for (const auto& row : Rows(second.Out)) {
        ASSERT_GE(row.size(), 6u);
        EXPECT_EQ(row[5], "already-burnt") << row[0];
    }
    EXPECT_EQ(boxes.ToolValue(0, "skset", "sn"), stored0);
    EXPECT_EQ(boxes.ToolValue(1, "skset", "sn"), stored1);
    const auto book = bench.Open();
    EXPECT_EQ(book->RecordsSince("").size(), 2u) << "one success per box";
    EXPECT_EQ(book->Counts().Burnt, 2);
}

// Two boxes flashed from one image that carries a serial recorded for a third box: neither is
// "already burnt"; both are duplicates, the batch fails, and --overwrite gives each a serial of
// its own, recording what it held.
TEST(BoxIdentity, ClonesOfARecordedIdentityAreDuplicates) {
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    Bench bench;
    bench.Import(3);
    test::SimulatedBoxes boxes({Box(31, "EC6108V9"), Box(32, "EC6108V9"), Box(33, "EC6108V9")});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const test::CliResult original = bench.Batch(31, 31);
    ASSERT_EQ(original.ExitCode, 0) << original.Out << original.Err;
    const std::string serial = StoredSerial(boxes, 0);
    for (int host : {32, 33}) {
        const test::CliResult copied = test::RunCli(
            {"burn", "--ip", At(host), "--model", "EC6108V9", "--serial", serial, "--no-ledger"},
            bench.Dir);
        ASSERT_EQ(copied.ExitCode, 0) << copied.Out << copied.Err;
    }

    const test::CliResult read = test::RunCli(
        {"read", "--ip", At(32), "--model", "EC6108V9", "--ledger", bench.Ledger}, bench.Dir);
    EXPECT_NE(read.Out.find("串号重复: 与机顶盒 " + At(31)), std::string::npos) << read.Out;
    // Its JSON gives the record's time as every JSON time: ISO 8601 UTC.
    const test::CliResult json = test::RunCli({"read", "--ip", At(32), "--model", "EC6108V9",
                                               "--ledger", bench.Ledger, "--format", "json"},
                                              bench.Dir);
    const std::string opening = "\"ledger\": {\"time\": \"";
    const std::size_t at = json.Out.find(opening);
    ASSERT_NE(at, std::string::npos) << json.Out;
    const std::string time = json.Out.substr(at + opening.size(), 21);
    EXPECT_TRUE(std::equal(
        time.begin(), time.end(), "dddd-dd-ddTdd:dd:ddZ\"",
        [](char c, char shape) { return shape == 'd' ? c >= '0' && c <= '9' : c == shape; }))
        << json.Out;

    const test::CliResult run = bench.Batch(32, 33);
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    for (const auto& row : Rows(run.Out)) {
        ASSERT_GE(row.size(), 8u);
        EXPECT_EQ(row[5], "duplicate") << row[0];
        EXPECT_NE(row[7].find("串号重复"), std::string::npos) << row[7];
    }
    EXPECT_EQ(StoredSerial(boxes, 1), serial);
    EXPECT_EQ(bench.Open()->Counts().Free, 2) << "no serial taken for a duplicate";

    const test::CliResult fixed = bench.Batch(32, 33, {"--overwrite"});
    EXPECT_EQ(fixed.ExitCode, 0) << fixed.Out << fixed.Err;
    EXPECT_NE(StoredSerial(boxes, 1), serial);
    EXPECT_NE(StoredSerial(boxes, 2), serial);
    EXPECT_NE(StoredSerial(boxes, 1), StoredSerial(boxes, 2));
    for (const ledger::LedgerRecord& record : bench.Open()->RecordsSince("")) {
        if (record.Address != At(31)) {
            EXPECT_EQ(record.PreviousSerial, serial) << record.Address;
        }
    }
}

// The command line's retry: the box whose burn failed after its serial went out gets that serial
// again from `burn --serial next`, known by its hardware identity.
TEST(BoxIdentity, BurnNextGivesTheHeldSerialBackToItsOwnBox) {
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    Bench bench;
    bench.Import(3);
    BoxSpec box = Box(41, "EC6108V9");
    box.DropOn = "seek=$((0x54))";
    box.DropAt = 1;  // only the first burn's serial line
    test::SimulatedBoxes boxes({box});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::vector<std::string> burn{"burn",     "--ip", At(41),     "--model",   "EC6108V9",
                                        "--serial", "next", "--ledger", bench.Ledger};
    const test::CliResult failed = test::RunCli(burn, bench.Dir);
    ASSERT_EQ(failed.ExitCode, 1) << failed.Out << failed.Err;
    ASSERT_EQ(failed.Out.rfind("serial: ", 0), 0u) << failed.Out;
    const std::string held = failed.Out.substr(8, 32);

    const test::CliResult retry = test::RunCli(burn, bench.Dir);
    EXPECT_EQ(retry.ExitCode, 0) << retry.Out << retry.Err;
    EXPECT_EQ(retry.Out.rfind("serial: " + held + "\n", 0), 0u) << retry.Out;
    EXPECT_EQ(StoredSerial(boxes, 0), held);
    EXPECT_EQ(bench.Open()->Counts().Burnt, 1);
}

}  // namespace
}  // namespace quenlor
