// quenlor-cli batch through the real adb client against a bench of simulated boxes of mixed
// models, one of which drops the link at its second line. Addresses 127.0.143.x are this
// test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "burn/model_table.h"
#include "burn/recipes.h"
#include "cli_process.h"
#include "discovery/box_hardware_id.h"
#include "ledger/ledger.h"
#include "simulated_boxes.h"
#include "temp_folder.h"
#include "test_adb_server.h"

namespace quenlor {
namespace {

using test::BoxSpec;

std::string At(int host) {
    return "127.0.143." + std::to_string(host);
}

BoxSpec Box(int host, const std::string& equipment, const std::string& model) {
    BoxSpec box;
    box.Address = At(host);
    box.Ports = {RecipePort(RecipeForModel(FindModel(model)))};
    box.Equipment = equipment;
    box.Model = model;
    return box;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; fields.size() < 7 && std::getline(in, field, ',');) {
        fields.push_back(field);
    }
    std::string rest;
    std::getline(in, rest);
    fields.push_back(rest);
    return fields;
}

TEST(BatchEndToEnd, TwelveBoxesOneDroppingAtItsSecondLine) {
    test::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    // Four models with three ports and four recipes. The last box, started after every other,
    // drops the link at its second line, so no later box of the batch takes its serial back.
    const std::vector<std::pair<std::string, std::string>> models = {
        {"HG680V", "HG680V"},
        {"MGV2000-U_HN", "MGV2000-U_HN"},
        {"xM301H_U_HNx", "M301H_U_HN"},
        {"EC6108V9", "EC6108V9"}};
    std::vector<BoxSpec> specs;
    for (int host = 1; host <= 12; ++host) {
        const auto& [equipment, model] = models[static_cast<std::size_t>(host - 1) % 4];
        specs.push_back(Box(host, equipment, model));
    }
    specs[11].DropOn = "seek=$((0x54))";  // EC6108V9: the second of its two lines
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    const std::string db = (folder.Path() / "ledger.db").string();
    const std::string list = (folder.Path() / "serials.txt").string();
    {
        std::ofstream out(list);
        for (int n = 10; n < 30; ++n) {
            out << "00112233445566778899AABBCCDDEE" << n << "\n";
        }
    }
    const std::string dir = folder.Path().string();
    ASSERT_EQ(test::RunCli({"pool", "import", list, "--ledger", db}, dir).ExitCode, 0);

    const test::CliResult run = test::RunCli({"batch", "--start", At(1), "--end", At(13),
                                              "--format", "csv", "--ledger", db, "--jobs", "4"},
                                             dir);
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    std::stringstream lines(run.Out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line,
              "\xEF\xBB\xBF"
              "address,port,model,serial,mac,outcome,verification,detail");
    std::map<std::string, std::vector<std::string>> rows;
    while (std::getline(lines, line)) {
        const auto fields = Fields(line);
        rows[fields[0]] = fields;
    }
    ASSERT_EQ(rows.size(), 12u) << run.Out;  // the 13th address has no ADB port

    std::set<std::string> serials;
    std::string droppedSerial;
    for (std::size_t box = 0; box < 12; ++box) {
        SCOPED_TRACE(At(static_cast<int>(box) + 1));
        const auto& row = rows[At(static_cast<int>(box) + 1)];
        ASSERT_EQ(row.size(), 8u);
        EXPECT_EQ(row[2], specs[box].Model);
        if (box == 11) {
            EXPECT_EQ(row[5], "failed");
            EXPECT_NE(row[7].find("第 2 行"), std::string::npos) << row[7];
            droppedSerial = row[3];
            continue;
        }
        EXPECT_EQ(row[5], "succeeded");
        EXPECT_EQ(row[6], "verified");
        EXPECT_TRUE(serials.insert(row[3]).second) << "serial twice: " << row[3];
        // The bytes on the box itself, where the model keeps the serial as it is.
        const std::string& model = specs[box].Model;
        if (model == "EC6108V9") {
            EXPECT_EQ(boxes.PartitionBytes(box, "mmcblk0p4", 84, 32), row[3]);
        } else if (model == "HG680V") {
            EXPECT_EQ(boxes.PartitionBytes(box, "mmcblk0p11", 408, 32), row[3]);
        } else if (model == "MGV2000-U_HN") {
            EXPECT_EQ(boxes.StoredKey(box, "unifykeys", "usid"), row[3] + "\n");
        }
    }
    EXPECT_EQ(serials.size(), 11u);
    EXPECT_EQ(serials.count(droppedSerial), 0u);

    const auto ledger = ledger::OpenLedger(db);
    const std::vector<ledger::LedgerRecord> records = ledger->RecordsSince("");
    EXPECT_EQ(records.size(), 12u);
    const ledger::PoolCounts counts = ledger->Counts();
    EXPECT_EQ(counts.Burnt, 11);
    EXPECT_EQ(counts.Reserved, 0);
    EXPECT_EQ(counts.Held, 1);
    EXPECT_EQ(counts.Free, 8);
    EXPECT_EQ(ledger->Marks({droppedSerial}),
              std::vector<ledger::SerialMark>{ledger::SerialMark::Failed});
    // The dropped box's first line went out: it may hold the serial, which is held for it and
    // handed to no other box.
    EXPECT_NE(ledger->ReserveNext(), droppedSerial);
    const std::vector<ledger::PoolEntry> held = ledger->Held();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].Serial, droppedSerial);
    EXPECT_EQ(held[0].Box.Address, At(12));
    // A box is known by its hardware identity, never by its address: one that gave none gets
    // nothing held by itself.
    EXPECT_EQ(ledger->ReserveHeld(ledger::BoxRef{At(12), 5555, "EC6108V9"}), std::nullopt);
}

// Ctrl-C at a terminal reaches the whole foreground group: the batch's own process and every
// child it has not moved out of it. Here the batch runs as a group of its own and the group
// gets SIGINT while two slow boxes burn.
TEST(BatchEndToEnd, CtrlCLetsTheRunningBoxesFinishAndStartsNoOther) {
    test::TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    std::vector<BoxSpec> specs;
    for (int host = 21; host <= 26; ++host) {
        BoxSpec box = Box(host, "EC6108V9", "EC6108V9");
        box.DelayMs = 150;
        specs.push_back(box);
    }
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string dir = folder.Path().string();
    const std::string db = dir + "/ledger.db";
    const std::string list = dir + "/serials.txt";
    {
        std::ofstream out(list);
        for (int n = 10; n < 20; ++n) {
            out << "00112233445566778899AABBCCDDEE" << n << "\n";
        }
    }
    ASSERT_EQ(test::RunCli({"pool", "import", list, "--ledger", db}, dir).ExitCode, 0);

    const std::string outPath = dir + "/out.txt";
    const pid_t child = test::StartCli({"batch", "--start", At(21), "--end", At(26), "--jobs", "2",
                                        "--format", "csv", "--ledger", db},
                                       dir, outPath);
    ASSERT_GT(child, 0);
    // Once the first two boxes run their first lines, the group is interrupted (their serials
    // are taken ahead, so the pool says nothing of whether they started).
    const auto ledger = ledger::OpenLedger(db);
    auto burning = [&](std::size_t box) {
        const std::vector<std::string> log = boxes.CommandLog(box);
        return std::any_of(log.begin(), log.end(), [](const std::string& command) {
            // The scan sends getprop and the box id line only.
            return command.find("getprop") == std::string::npos && command != kBoxIdShellCommand;
        });
    };
    for (int wait = 0; wait < 1000 && !(burning(0) && burning(1)); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-child, SIGINT);
    EXPECT_EQ(test::WaitExit(child), 130) << std::ifstream(outPath + ".err").rdbuf();

    std::ifstream in(outPath);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> outcomes;
    while (std::getline(in, line)) {
        outcomes.push_back(Fields(line)[5]);
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"succeeded", "succeeded", "not-started",
                                                  "not-started", "not-started", "not-started"}));
    const ledger::PoolCounts counts = ledger->Counts();
    EXPECT_EQ(counts.Burnt, 2);
    EXPECT_EQ(counts.Reserved, 0);
    EXPECT_EQ(ledger->RecordsSince("").size(), 2u);
}

// Two boxes hang on a line of their burn: the first Ctrl-C says it waits for them, the second
// ends their adb calls at once; both are recorded as ended and their serials held for them.
TEST(BatchEndToEnd, ASecondCtrlCEndsTheBoxesUnderWayAtOnce) {
    test::TempFolder folder;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    std::vector<BoxSpec> specs;
    for (int host = 41; host <= 42; ++host) {
        specs.push_back(Box(host, "EC6108V9", "EC6108V9"));
        specs.back().HangOn = "seek=$((0x24))";
    }
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string dir = folder.Path().string();
    const std::string db = dir + "/ledger.db";
    std::ofstream(dir + "/serials.txt") << "00112233445566778899AABBCCDDEE41\n"
                                        << "00112233445566778899AABBCCDDEE42\n";
    ASSERT_EQ(test::RunCli({"pool", "import", "serials.txt", "--ledger", db}, dir).ExitCode, 0);
    const std::string outPath = dir + "/out.txt";
    const pid_t child = test::StartCli({"batch", "--start", At(41), "--end", At(42), "--jobs", "2",
                                        "--format", "csv", "--ledger", db},
                                       dir, outPath);
    ASSERT_GT(child, 0);
    const auto hanging = [&](std::size_t box) {
        const std::vector<std::string> log = boxes.CommandLog(box);
        return std::any_of(log.begin(), log.end(), [](const std::string& command) {
            return command.find("seek=$((0x24))") != std::string::npos;
        });
    };
    for (int wait = 0; wait < 1000 && !(hanging(0) && hanging(1)); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-child, SIGINT);
    const auto said = [&] {
        std::stringstream err;
        err << std::ifstream(outPath + ".err").rdbuf();
        return err.str();
    };
    for (int wait = 0; wait < 200 && said().find("正在停止") == std::string::npos; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(said().find("正在停止: 等待 2 台完成 (再按 Ctrl-C 立即中止)"), std::string::npos)
        << said();
    const auto second = std::chrono::steady_clock::now();
    ::kill(-child, SIGINT);
    EXPECT_EQ(test::WaitExit(child), 130) << said();
    EXPECT_LT(std::chrono::steady_clock::now() - second, std::chrono::seconds(2));

    const auto ledger = ledger::OpenLedger(db);
    const std::vector<ledger::LedgerRecord> records = ledger->RecordsSince("");
    ASSERT_EQ(records.size(), 2u);
    for (const ledger::LedgerRecord& record : records) {
        EXPECT_EQ(record.Outcome, "failed");
        EXPECT_NE(record.Detail.find("已中止"), std::string::npos) << record.Detail;
    }
    EXPECT_EQ(ledger->Held().size(), 2u);
    EXPECT_EQ(ledger->ReserveNext(), std::nullopt);
}

// Ctrl-C while one box hangs on its identity: the boxes that answered are listed in address
// order, the hanging one marked as not having answered.
TEST(BatchEndToEnd, AnInterruptedScanListsTheBoxesThatAnswered) {
    test::TempFolder folder;
    test::TestAdbServer adb;
    ASSERT_TRUE(adb.Started());
    std::vector<BoxSpec> specs;
    for (int host = 31; host <= 34; ++host) {
        specs.push_back(Box(host, "EC6108V9", "EC6108V9"));
    }
    specs[1].HangOn = "getprop";
    test::SimulatedBoxes boxes(specs);
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string outPath = (folder.Path() / "out.csv").string();
    const pid_t child = test::StartCli(
        {"scan", "--mode", "multi", "--start", At(31), "--end", At(34), "--format", "csv"},
        folder.Path().string(), outPath);
    ASSERT_GT(child, 0);
    const auto asked = [&](std::size_t box, const std::string& what) {
        const std::vector<std::string> log = boxes.CommandLog(box);
        return std::any_of(log.begin(), log.end(), [&](const std::string& command) {
            return command.find(what) != std::string::npos;
        });
    };
    const auto othersDone = [&] {
        return asked(1, "getprop") && asked(0, kBoxIdShellCommand) &&
               asked(2, kBoxIdShellCommand) && asked(3, kBoxIdShellCommand);
    };
    for (int wait = 0; wait < 1000 && !othersDone(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // their answers read
    ::kill(-child, SIGINT);
    EXPECT_EQ(test::WaitExit(child), 130) << std::ifstream(outPath + ".err").rdbuf();
    std::ifstream in(outPath);
    std::string line;
    std::getline(in, line);  // header
    std::vector<std::string> rows;
    while (std::getline(in, line)) {
        const auto fields = Fields(line);
        rows.push_back(fields[1] + " " + fields[3] + " " + fields[5]);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{At(31) + " EC6108V9 EC6108V9", At(32) + " 未应答 ",
                                              At(33) + " EC6108V9 EC6108V9",
                                              At(34) + " EC6108V9 EC6108V9"}));
}

}  // namespace
}  // namespace quenlor
