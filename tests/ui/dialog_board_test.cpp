// The bench board and the ledger page through the controller: tiles and counters from a batch,
// a single burn and the station, a failure's alarm until acknowledged or retried, the pool
// running out, and the ledger page's filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <memory>
#include <string>
#include <vector>

#include "fake_board_view.h"
#include "ledger/ledger_text.h"
#include "pool_dialog.h"
#include "scripted_bench.h"

namespace quenlor::ui {
namespace {

using testing::BatchDialog;
using testing::FakeBoardView;
using testing::NoReadBack;
using testing::Serial;

TEST(BenchBoardTiles, ABatchsBoxesLandOnTheBoardAndAFailureBeepsOnceUntilAcknowledged) {
    BatchDialog s(3, true, NoReadBack());
    FakeBoardView board;
    s.dialog->AttachBoard(&board);
    s.runner->Script.Answer("adb connect 127.0.163.3", "failed to connect to 127.0.163.3:5555\n");
    s.AddRow("127.0.163.1", "EC6108V9");
    s.AddRow("127.0.163.2", "nobody");
    s.AddRow("127.0.163.3", "HG680V");
    s.Burn();

    ASSERT_EQ(board.Tiles.size(), 3u);
    EXPECT_EQ(board.StateAt("127.0.163.1"), TileState::Succeeded);
    EXPECT_EQ(board.At("127.0.163.1")->Serial, Serial(1));
    EXPECT_EQ(board.StateAt("127.0.163.2"), TileState::Skipped);
    EXPECT_EQ(board.At("127.0.163.2")->Words, "跳过：型号未识别");
    const Tile* failed = board.At("127.0.163.3");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->State, TileState::Failed);
    EXPECT_TRUE(failed->Alarm);
    EXPECT_EQ(failed->Words, "找不到机顶盒");
    EXPECT_NE(failed->Raw.find("failed to connect"), std::string::npos) << failed->Raw;
    EXPECT_EQ(board.Beeps, 1);
    // The classic page's state column says the same, in the same colours, adb's words on hover.
    EXPECT_EQ(s.States()[2], "失败：找不到机顶盒");
    const CellLook& look = s.view.Looks.at({kIdResultList, 2, kColumnState});
    EXPECT_EQ(look.Background, ColoursOf(TileState::Failed, true).Background);
    EXPECT_NE(look.Hover.find("failed to connect"), std::string::npos) << look.Hover;
    EXPECT_EQ(board.Counters.Succeeded, 1);
    EXPECT_EQ(board.Counters.Failed, 1);

    // A click silences the alarm and shows what adb said; the tile stays a failure.
    s.dialog->OnTilePicked("127.0.163.3");
    EXPECT_FALSE(board.At("127.0.163.3")->Alarm);
    EXPECT_EQ(board.StateAt("127.0.163.3"), TileState::Failed);
    EXPECT_NE(board.Detail.find("failed to connect"), std::string::npos) << board.Detail;
    EXPECT_EQ(board.Beeps, 1);

    // Only the station retries by itself; the board stays until the operator clears it.
    s.dialog->OnTileRetry("127.0.163.3");
    EXPECT_EQ(board.StateAt("127.0.163.3"), TileState::Failed);
    s.dialog->OnClearBoard();
    EXPECT_TRUE(board.Tiles.empty());
    EXPECT_EQ(board.Counters.Succeeded, 0);
}

// A box burnt before keeps its own serial, a failure that sent nothing gives its serial back
// (another box may get it), one that sent it keeps it; a box failing twice is one failure.
TEST(BenchBoardTiles, EachTileShowsItsBoxsOwnSerialAndTheCountersCountBoxes) {
    BatchDialog s(6, true, NoReadBack());
    FakeBoardView board;
    s.dialog->AttachBoard(&board);
    EXPECT_EQ(board.Counters.FreeSerials, 6) << "the pool is shown outside station mode too";
    const std::string cid = "0123456789abcdef0123456789abcdef";
    const std::string earlier = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB1";
    ledger::LedgerRecord burnt;
    burnt.Time = "2026-12-14T08:00:00Z";
    burnt.Address = "127.0.165.9";
    burnt.Model = "EC6108V9";
    burnt.Serial = earlier;
    burnt.Outcome = ledger::kOutcomeSucceeded;
    burnt.BoxId = cid;
    s.locked->AddRecords({{burnt, ledger::PoolChange::None}});
    s.runner->Script.Answer("adb -s 127.0.165.1:5555 shell \"cat /sys/block", cid + "\n\n");
    const std::string cid2 = "1123456789abcdef0123456789abcdef";
    s.runner->Script.Answer("adb -s 127.0.165.2:5555 shell \"cat /sys/block", cid2 + "\n\n");
    s.runner->Script.Answer("skset sn", "error: closed\n");
    s.runner->Script.Answer("adb connect 127.0.165.3", "failed to connect to 127.0.165.3:5555\n");
    s.AddRow("127.0.165.1", "EC6108V9");                // burnt before, by its identity
    s.AddRow("127.0.165.2", "E900V21E", "5555", cid2);  // cut off on the line carrying the serial
    s.AddRow("127.0.165.3", "EC6108V9");                // never reached
    s.AddRow("127.0.165.4", "EC6108V9");
    s.Burn();

    ASSERT_EQ(board.StateAt("127.0.165.1"), TileState::AlreadyBurnt);
    EXPECT_EQ(board.At("127.0.165.1")->Serial, earlier);
    ASSERT_EQ(board.StateAt("127.0.165.2"), TileState::Failed);
    const std::string held = board.At("127.0.165.2")->Serial;
    ASSERT_EQ(board.StateAt("127.0.165.3"), TileState::Failed);
    EXPECT_EQ(board.At("127.0.165.3")->Serial, "") << "its serial went back to the pool";
    ASSERT_EQ(board.StateAt("127.0.165.4"), TileState::Succeeded);
    const std::string done = board.At("127.0.165.4")->Serial;
    const std::vector<ledger::PoolEntry> holds = s.locked->Held();
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_EQ(held, holds[0].Serial);
    EXPECT_NE(done, held);
    EXPECT_NE(done, earlier);
    EXPECT_FALSE(done.empty());
    EXPECT_EQ(board.Counters.Succeeded, 1);
    EXPECT_EQ(board.Counters.Failed, 2);
    EXPECT_EQ(board.Counters.FreeSerials, s.Counts().Free);

    // The same boxes again: the failures are the same two boxes.
    s.Burn();
    EXPECT_EQ(board.StateAt("127.0.165.2"), TileState::Failed);
    EXPECT_EQ(board.At("127.0.165.2")->Serial, held) << "the serial held for it, again";
    EXPECT_EQ(board.Counters.Failed, 2);
    EXPECT_EQ(board.Counters.FreeSerials, s.Counts().Free);
}

// Counted by box; the rate is left out until a few minutes of work are behind it, then taken
// over the last hour.
TEST(BenchBoardCounters, CountBoxesAndRateOverASensibleWindow) {
    using std::chrono::minutes;
    using std::chrono::seconds;
    const std::chrono::steady_clock::time_point t0{};
    BenchBoard board;
    board.Started(t0);
    EXPECT_TRUE(board.Finish("a", TileState::Failed, t0 + seconds(5)));
    board.Finish("a", TileState::Failed, t0 + seconds(9));
    board.Finish("b", TileState::Succeeded, t0 + seconds(20));
    EXPECT_EQ(board.Counters(t0 + seconds(20)).Failed, 1);
    EXPECT_FALSE(board.Counters(t0 + seconds(20)).PerHour) << "one box is no rate";
    board.Finish("a", TileState::Succeeded, t0 + minutes(2));
    board.Finish("c", TileState::AlreadyBurnt, t0 + minutes(3));
    BoardCounters counters = board.Counters(t0 + minutes(10));
    EXPECT_EQ(counters.Succeeded, 2);
    EXPECT_EQ(counters.Failed, 0) << "a failed box that then succeeded is a success";
    EXPECT_EQ(counters.PerHour, 12);  // two boxes in ten minutes
    EXPECT_EQ(board.Counters(t0 + minutes(61)).PerHour, 1) << "the last hour only";

    board.NewBoxAt("a");  // another box where the first one stood
    board.Finish("a", TileState::Failed, t0 + minutes(62));
    counters = board.Counters(t0 + minutes(62));
    EXPECT_EQ(counters.Succeeded, 2);
    EXPECT_EQ(counters.Failed, 1);
    board.Clear();
    EXPECT_FALSE(board.Counters(t0 + minutes(90)).PerHour);
}

TEST(BenchBoardTiles, ASingleBurnUpdatesItsBoxsTile) {
    testing::StartedDialog s;
    FakeBoardView board;
    s.dialog->AttachBoard(&board);
    s.view.Addresses[kIdBoxAddress] = {127, 0, 163, 9};
    s.view.ComboSelection = 0;
    s.view.Texts[kIdSerialField] = Serial(7);
    s.services.Burns->Answer = {
        WriteOutcome::Failed, kMsgBurnFailed, "第 2 行: error: device offline", {}};
    s.services.Burns->Answer.Failure = {FailureCause::BoxGone};
    for (const bool sent : {false, true}) {
        SCOPED_TRACE(sent);
        s.services.Burns->Answer.SerialSent = sent;
        s.view.Texts[kIdSerialField] = Serial(7);
        s.dialog->OnWriteSerial();
        ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->WriteRunning(); }));
        ASSERT_EQ(board.Tiles.size(), 1u);
        EXPECT_EQ(board.Tiles[0].State, TileState::Failed);
        EXPECT_EQ(board.Tiles[0].Words, "机顶盒已断开");
        // Sent, it may sit on the box (held for it); not sent, it is the pool's again.
        EXPECT_EQ(board.Tiles[0].Serial, sent ? Serial(7) : "");
        EXPECT_EQ(board.Counters.Failed, 1) << "one box";
        // The operator reads the board's words; adb's own stay in the status line.
        EXPECT_EQ(s.view.Messages.back().first, "烧写失败!\n机顶盒已断开");
        EXPECT_NE(s.view.Texts[kIdStatusOutcome].find("第 2 行: error: device offline"),
                  std::string::npos)
            << s.view.Texts[kIdStatusOutcome];
    }
    EXPECT_EQ(board.Beeps, 2);

    s.services.Burns->Answer = {WriteOutcome::Succeeded, kMsgBurnSucceeded, "", {}};
    s.view.Texts[kIdSerialField] = Serial(7);
    s.dialog->OnWriteSerial();
    ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->WriteRunning(); }));
    ASSERT_EQ(board.Tiles.size(), 1u) << "the same box, the same tile";
    EXPECT_EQ(board.Tiles[0].State, TileState::Succeeded);
    EXPECT_FALSE(board.Tiles[0].Alarm);
}

// Without the adb client a scan would list boxes with blank identities and a batch fail every
// box alike: one message instead, naming what to install.
TEST(BenchAdb, MissingAdbIsSaidInsteadOfScanningOrBurning) {
    BatchDialog s(3);
    s.AddRow("127.0.166.1", "EC6108V9");
    s.services.Scans->LastAddresses.clear();
    s.runner->Script.SetAdbMissing();
    const std::size_t before = s.view.Messages.size();
    s.dialog->OnScan();
    EXPECT_FALSE(s.dialog->ScanRunning());
    EXPECT_TRUE(s.services.Scans->LastAddresses.empty()) << "nothing scanned";
    ASSERT_EQ(s.view.Messages.size(), before + 1);
    EXPECT_EQ(s.view.Messages.back().first, AdbMissingText());
    EXPECT_NE(AdbMissingText().find("apt install adb"), std::string::npos);
    EXPECT_EQ(s.view.Texts[kIdStatusScan], kMsgAdbNotFound);
    s.dialog->OnBatchBurn();
    EXPECT_FALSE(s.dialog->BatchRunning());
    ASSERT_EQ(s.view.Messages.size(), before + 2);
    EXPECT_EQ(s.view.Messages.back().first, AdbMissingText());
}

// The window's station over two scripted boxes, one whose writes are cut off.
struct StationDialog {
    static constexpr const char* kGood = "127.0.164.1";
    static constexpr const char* kFailing = "127.0.164.2";
    test::TempFolder folder;
    std::unique_ptr<ledger::Ledger> store;
    std::shared_ptr<ledger::LockedLedger> locked;  // store, as the window's threads share it
    std::shared_ptr<testing::FakeLedger> book = std::make_shared<testing::FakeLedger>();
    std::shared_ptr<test::ScriptedBench> bench =
        std::make_shared<test::ScriptedBench>(kGood, kFailing);
    testing::FakeDialogView view;
    testing::FakeServices services;
    FakeBoardView board;
    std::unique_ptr<CQuenlorDlg> dialog;

    explicit StationDialog(int poolSize) {
        store = ledger::OpenLedger((folder.Path() / "ledger.db").string());
        std::vector<std::string> serials;
        for (int n = 1; n <= poolSize; ++n) {
            serials.push_back(Serial(n));
        }
        store->ImportSerials(serials);
        locked = std::make_shared<ledger::LockedLedger>(*store);
        book->PoolStore = locked;
        Settings stored;
        stored.VerifyAfterWrite = 0;
        stored.MultiIP = 1;
        stored.StartIP = kGood;
        stored.EndIP = kFailing;
        stored.StationIntervalMs = 20;
        stored.PoolLowWarning = 9;
        services.Settings->Stored = stored;
        services.Ledger = book;
        DialogServices wired = services.Wire();
        wired.Runner = bench;
        wired.Probes = bench;
        dialog = std::make_unique<CQuenlorDlg>(view, wired);
        dialog->OnInitDialog();
        dialog->AttachBoard(&board);
        bench->SetDevices(
            test::Listed(std::string(kGood) + ":5555\tdevice\n" + kFailing + ":5555\tdevice"));
    }
    bool Until(TileState good, TileState failing) {
        return view.PumpUntil(
            [&] { return board.StateAt(kGood) == good && board.StateAt(kFailing) == failing; });
    }
    void Stop() {
        if (dialog->StationRunning()) {
            dialog->OnStationSwitch();
        }
        ASSERT_TRUE(view.PumpUntil([&] { return !dialog->StationRunning(); }));
    }
};

TEST(BenchBoardStation, BurnsWhatArrivesOnceAndRetriesAFailureOnlyWhenAsked) {
    StationDialog s(10);
    s.dialog->OnStationSwitch();
    EXPECT_TRUE(s.board.StationOn);
    EXPECT_NE(s.board.StationLine.find("127.0.164.1 - 127.0.164.2"), std::string::npos)
        << s.board.StationLine;
    ASSERT_TRUE(s.Until(TileState::Succeeded, TileState::Failed));
    EXPECT_TRUE(s.board.At(s.kGood)->Station);
    EXPECT_EQ(s.board.Beeps, 1);
    EXPECT_TRUE(s.board.At(s.kFailing)->Alarm);
    EXPECT_EQ(s.board.At(s.kFailing)->Words, "机顶盒已断开");
    // A running station keeps the classic page's burns and scans off the boxes it watches.
    s.dialog->OnBatchBurn();
    s.dialog->OnScan();
    ASSERT_GE(s.view.Messages.size(), 2u);
    EXPECT_EQ(s.view.Messages.back().first, kMsgStationRunning);

    const std::string failedSerial = s.board.At(s.kFailing)->Serial;
    s.dialog->OnTileRetry(s.kFailing);
    EXPECT_FALSE(s.board.At(s.kFailing)->Alarm) << "a retry answers the alarm";
    ASSERT_TRUE(s.view.PumpUntil([&] { return s.board.Beeps == 2; }));
    // Its serial stays held for it, but a box known by its address alone (no hardware identity
    // read here) is handed nothing held: the retry burns a fresh serial.
    EXPECT_NE(s.board.At(s.kFailing)->Serial, failedSerial) << "an address is not a box";
    s.Stop();
    EXPECT_FALSE(s.board.StationOn);
    EXPECT_EQ(s.board.Counters.Succeeded, 1);
    EXPECT_EQ(s.board.Counters.Failed, 2);
    EXPECT_TRUE(s.board.Counters.PoolLow) << "below the warning of 9";
    // The good box was burnt once: one record of success, no second one.
    int succeeded = 0;
    for (const ledger::LedgerRecord& r : s.locked->RecordsSince("")) {
        succeeded += r.Outcome == ledger::kOutcomeSucceeded ? 1 : 0;
    }
    EXPECT_EQ(succeeded, 1);
}

// A box whose power is cut stays listed by adb: the board shows it leave once its port has gone
// unanswered, and the box that boots at its address is burnt as a new box.
TEST(BenchBoardStation, APowerCutBoxLeavesTheBoardAndWhatBootsThereIsBurnt) {
    StationDialog s(10);
    s.dialog->OnStationSwitch();
    ASSERT_TRUE(s.Until(TileState::Succeeded, TileState::Failed));
    const std::string first = s.board.At(s.kGood)->Serial;
    s.bench->SetPowered(s.kGood, false);
    ASSERT_TRUE(s.view.PumpUntil([&] { return s.board.StateAt(s.kGood) == TileState::Left; }));
    s.bench->SetPowered(s.kGood, true);
    ASSERT_TRUE(s.view.PumpUntil([&] {
        return s.board.StateAt(s.kGood) == TileState::Succeeded &&
               s.board.At(s.kGood)->Serial != first;
    }));
    s.Stop();
    EXPECT_EQ(s.board.Counters.Succeeded, 2) << "two boxes, one after the other";
}

// The serial list's marks follow the station's burns as they land, not only when it stops;
// closing while it runs asks first, then waits for the boxes under way with a banner.
TEST(BenchBoardStation, MarksFollowItsBurnsAndClosingAsksFirst) {
    StationDialog s(10);
    s.services.SerialFiles->Files["/l.txt"] = {{Serial(1), Serial(2)}, ""};
    s.view.Texts[kIdImportPath] = "/l.txt";
    s.dialog->OnImportPathConfirmed();
    s.dialog->OnStationSwitch();
    ASSERT_TRUE(s.Until(TileState::Succeeded, TileState::Failed));
    ASSERT_TRUE(s.dialog->StationRunning());
    std::vector<std::string> marks;
    for (const auto& row : s.view.Rows[kIdSerialList]) {
        marks.push_back(row.at(kSerialColumnMark));
    }
    // One burnt, one held for the box it failed on, whichever took which.
    std::sort(marks.begin(), marks.end());
    std::vector<std::string> expected{kMarkBurnt, kMarkHeld};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(marks, expected);

    s.view.AnswerYes = false;
    EXPECT_FALSE(s.dialog->OnCloseRequested());
    EXPECT_EQ(s.view.Questions.back(),
              "工位模式运行中，关闭程序？烧写中的机顶盒完成并记录后关闭。");
    EXPECT_TRUE(s.dialog->StationRunning());
    s.view.AnswerYes = true;
    EXPECT_FALSE(s.dialog->OnCloseRequested());
    EXPECT_EQ(s.view.Texts[kIdClosingNotice], "正在等待 0 台完成，完成后自动关闭");
    ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->StationRunning(); }));
    EXPECT_EQ(s.view.Log.back(), "close");
}

TEST(BenchBoardStation, ThePoolRunningOutStopsTheStationWithAWarningAndABeep) {
    StationDialog s(1);
    s.dialog->OnStationSwitch();
    ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->StationRunning(); }));
    EXPECT_FALSE(s.board.StationOn);
    EXPECT_NE(s.board.StationLine.find("串号已用完"), std::string::npos) << s.board.StationLine;
    ASSERT_FALSE(s.view.Messages.empty());
    EXPECT_EQ(s.view.Messages.back().second, MessageKind::Warning);
    EXPECT_GE(s.board.Beeps, 1);
    EXPECT_EQ(s.board.Counters.FreeSerials, 0);
}

TEST(BenchBoardStation, RefusedWithoutAPool) {
    StationDialog s(3);
    s.book->PoolStore = nullptr;
    s.dialog->OnStationSwitch();
    EXPECT_FALSE(s.dialog->StationRunning());
    ASSERT_FALSE(s.view.Messages.empty());
    EXPECT_EQ(s.view.Messages.back().first, kMsgStationNeedsPool);
}

ledger::LedgerRecord Burnt(const std::string& time, const std::string& serial,
                           const std::string& model, const std::string& outcome) {
    ledger::LedgerRecord r;
    r.Time = time;
    r.Bench = "B1";
    r.Address = "127.0.164.7";
    r.Port = 5555;
    r.Model = model;
    r.Serial = serial;
    r.Outcome = outcome;
    r.Verification = "verified";
    return r;
}

TEST(LedgerPage, FiltersNewestFirstCountsPerModelAndExportsWhatIsShown) {
    auto book = std::make_shared<testing::FakeLedger>();
    book->Records = {
        Burnt("2026-12-14T08:00:00Z", Serial(1), "EC6108V9", ledger::kOutcomeSucceeded),
        Burnt("2026-12-15T08:00:00Z", Serial(2), "EC6108V9", ledger::kOutcomeSucceeded),
        Burnt("2026-12-15T09:00:00Z", Serial(3), "HG680V", ledger::kOutcomeFailed),
        Burnt("2026-12-15T10:00:00Z", "00112233445566778899AABBCCDDEEFF", "HG680V",
              ledger::kOutcomeSucceeded),
    };
    // Three boxes: one known by its address alone, one by its identity, and one that failed
    // and was then burnt.
    book->Records[1].BoxId = "b2";
    book->Records[2].BoxId = book->Records[3].BoxId = "b3";
    book->Records[2].Address = book->Records[3].Address = "127.0.164.8";
    book->Records[2].Detail = "第 3 行: error: closed";
    testing::StartedDialog s({}, book);
    FakeBoardView board;
    s.dialog->AttachBoard(&board);

    struct Case {
        const char* name;
        LedgerFilter filter;
        std::vector<std::string> serials;  // newest first
        const char* perModel;
    };
    const Case cases[] = {
        {"today",
         {},
         {"00112233445566778899AABBCCDDEEFF", Serial(3), Serial(2)},
         "共 2 台（3 条记录） · EC6108V9 1 台 · HG680V 1 台"},
        {"all",
         {false, OutcomeFilter::All, ""},
         {"00112233445566778899AABBCCDDEEFF", Serial(3), Serial(2), Serial(1)},
         "共 3 台（4 条记录） · EC6108V9 2 台 · HG680V 1 台"},
        {"succeeded today",
         {true, OutcomeFilter::Succeeded, ""},
         {"00112233445566778899AABBCCDDEEFF", Serial(2)},
         "共 2 台（2 条记录） · EC6108V9 1 台 · HG680V 1 台"},
        {"failed",
         {false, OutcomeFilter::Failed, ""},
         {Serial(3)},
         "共 1 台（1 条记录） · HG680V 1 台"},
        {"search, any case",
         {false, OutcomeFilter::All, "ccddee"},
         {"00112233445566778899AABBCCDDEEFF"},
         "共 1 台（1 条记录） · HG680V 1 台"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.dialog->OnLedgerFilter(c.filter);
        std::vector<std::string> serials;
        for (const auto& row : board.LedgerRows) {
            serials.push_back(row.at(5));
        }
        EXPECT_EQ(serials, c.serials);
        EXPECT_EQ(board.PerModel, c.perModel);
    }
    s.dialog->OnLedgerFilter({});
    ASSERT_EQ(board.LedgerRows.size(), 3u);
    EXPECT_EQ(board.LedgerRows[0],
              (std::vector<std::string>{"local 2026-12-15T10:00:00Z", "B1", "", "127.0.164.8:5555",
                                        "HG680V", "00112233445566778899AABBCCDDEEFF", "", "成功",
                                        "已校验", "", ""}));
    EXPECT_EQ(board.LedgerRows[1].at(9), "第 3 行: error: closed") << "the reason column";
    EXPECT_EQ(board.Pool, "串号池：无法读取") << "the fake keeps no pool";

    s.view.SavePathAnswer = "/out/records.csv";
    s.dialog->OnLedgerExport();
    const std::string saved = s.services.Desk->Saved["/out/records.csv"];
    EXPECT_EQ(saved.rfind("\xEF\xBB\xBF", 0), 0u) << "with a byte-order mark";
    EXPECT_EQ(saved, ledger::FormatRecordsSpreadsheetCsv(
                         {book->Records[3], book->Records[2], book->Records[1]},
                         SpreadsheetIdentifierQuote));
    EXPECT_NE(saved.find("\"=\"\"" + book->Records[3].Serial + "\"\"\""), std::string::npos)
        << "a serial stays text in a spreadsheet: " << saved;
}

TEST(LedgerPage, HeldSerialsAreListedAndSettledWithTheOperatorsWord) {
    auto book = std::make_shared<testing::FakeLedger>();
    ledger::PoolEntry held;
    held.Serial = Serial(4);
    held.State = ledger::PoolState::Held;
    held.Bench = "B1";
    held.Box = {"127.0.164.8", 5555, "EC6108V9"};
    held.Time = "2026-12-15T09:30:00Z";
    held.Reason = "第 3 行: error: closed";
    book->Held = {held};
    testing::StartedDialog s({}, book);
    FakeBoardView board;
    s.dialog->AttachBoard(&board);
    s.dialog->OnLedgerFilter({});
    ASSERT_EQ(board.HeldSerials, (std::vector<std::string>{Serial(4)}));
    EXPECT_EQ(board.HeldLines.at(0), Serial(4) +
                                         "  127.0.164.8:5555  local 2026-12-15T09:30:00Z  "
                                         "B1  第 3 行: error: closed");
    s.view.AnswerYes = false;
    s.dialog->OnHeldSettle(Serial(4), false);
    EXPECT_TRUE(book->Settled.empty()) << "asked first, No keeps it held";
    s.view.AnswerYes = true;
    s.dialog->OnHeldSettle(Serial(4), true);
    EXPECT_EQ(book->Settled, (std::vector<std::string>{"retire " + Serial(4) + " 窗口作废"}));
    EXPECT_TRUE(board.HeldSerials.empty());
}

}  // namespace
}  // namespace quenlor::ui
