// The window's batch burn against a scripted adb runner and a ledger file of the test's own:
// the rows it chooses, their states and the counters, the refusals, and closing mid-batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "pool_dialog.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {
namespace {

using testing::BatchDialog;
using testing::NoReadBack;
using testing::Serial;
using Strings = std::vector<std::string>;
using Row = std::vector<std::string>;

TEST(DialogBatch, BurnsEveryRowWhenNoneIsSelectedAndShowsEachBoxsState) {
    BatchDialog s(3, true, NoReadBack());
    s.services.SerialFiles->Files["/lists/a.txt"] = {{Serial(1), Serial(2), Serial(3)}, ""};
    s.view.Texts[kIdImportPath] = "/lists/a.txt";
    s.dialog->OnImportPathConfirmed();
    s.runner->Script.Answer("adb connect 127.0.150.3", "failed to connect to 127.0.150.3:5555\n");
    s.AddRow("127.0.150.1", "EC6108V9");
    s.AddRow("127.0.150.2", "nobody");
    s.AddRow("127.0.150.3", "HG680V");
    s.AddRow("127.0.150.4", "", "");  // answered the echo only: no box
    // The one row a double-click left selected is no choice of boxes: the whole bench burns.
    s.view.Selected[kIdResultList] = {2};
    s.Burn();

    ASSERT_EQ(s.view.Questions.size(), 1u);
    EXPECT_EQ(s.view.Questions[0],
              "批量烧写 2 台机顶盒（列表中全部）（另有 1 台型号未识别，将跳过），串号池剩余 3 个。"
              "开始？");
    const Strings states = s.States();
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0], "成功 " + Serial(1));
    EXPECT_EQ(states[1], "跳过：型号未识别");
    EXPECT_EQ(states[2], "失败：找不到机顶盒");
    EXPECT_EQ(states[3], "");
    EXPECT_FALSE(s.Sent("127.0.150.2"));
    EXPECT_FALSE(s.Sent("127.0.150.4"));

    // The failed box's serial is free again; both burns are recorded.
    EXPECT_EQ(s.view.Texts[kIdStatusScan], "成功 1 · 失败 1 · 剩余串号 2");
    const auto records = s.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Bench, "bench");
    EXPECT_EQ(records[0].Verification, "off");
    EXPECT_FALSE(s.Sent("LogoutActivity"));  // the restart's line
    // The serial list's marks follow the records.
    Strings marks;
    for (const Row& row : s.view.Rows[kIdSerialList]) {
        marks.push_back(row.at(2));
    }
    EXPECT_EQ(marks, (Strings{"已烧写", "失败", "未用"}));
    ASSERT_FALSE(s.view.Messages.empty());
    EXPECT_EQ(s.view.Messages.back().second, MessageKind::Warning);
    EXPECT_EQ(s.view.Messages.back().first,
              "批量烧写结束\n成功 1 台，失败 1 台，跳过 1 台（型号未识别）");
    EXPECT_FALSE(s.view.Texts[kIdStatusOutcome].empty());
}

TEST(DialogBatch, BurnsOnlyTheSelectedRowsWithTheWindowsReadBackAndRestart) {
    Settings stored;
    stored.VerifyAfterWrite = 1;
    BatchDialog s(3, true, stored);
    s.AddRow("127.0.150.11", "EC6108V9");
    s.AddRow("127.0.150.12", "EC6108V9");
    s.AddRow("127.0.150.13", "EC6108V9");
    s.AddRow("127.0.150.14", "EC6108V9");
    s.view.Selected[kIdResultList] = {1, 3};
    s.view.Checked[kIdRebootCheck] = true;
    // Boxes without a hex-dump tool: the read-back runs, cannot tell, and says so.
    s.runner->Script.Answer("| od ", "/system/bin/sh: od: not found\r\n");
    s.runner->Script.Answer("hexdump -v", "/system/bin/sh: hexdump: not found\r\n");
    s.Burn();

    EXPECT_EQ(s.States()[0], "");
    EXPECT_EQ(s.States()[2], "");
    EXPECT_FALSE(s.Sent("127.0.150.11"));
    EXPECT_FALSE(s.Sent("127.0.150.13"));
    EXPECT_EQ(s.view.Questions.at(0), "批量烧写 2 台机顶盒（所选的行），串号池剩余 3 个。开始？");
    const auto records = s.Records();
    ASSERT_EQ(records.size(), 2u);
    for (const auto& record : records) {
        EXPECT_TRUE(record.Address == "127.0.150.12" || record.Address == "127.0.150.14")
            << record.Address;
        EXPECT_NE(record.Verification, "off");
        // The restart follows the success.
        ASSERT_EQ(record.Outcome, ledger::kOutcomeSucceeded) << record.Detail;
    }
    EXPECT_TRUE(s.Sent("LogoutActivity"));
}

TEST(DialogBatch, RefusesWithoutAPoolABoxOrAYes) {
    struct Case {
        const char* name;
        bool withLedger;
        bool keepsPool;
        const char* openError;
        int pool;
        const char* equipment;  // of the one row; none: no row
        bool answer;
        const char* message;  // none: asked, nothing said
    };
    const Case cases[] = {
        {"no ledger", false, true, "", 3, "EC6108V9", true, kMsgBatchNeedsPool},
        {"ledger not open", true, true, "locked", 3, "EC6108V9", true, kMsgBatchNeedsPool},
        {"ledger without a pool", true, false, "", 3, "EC6108V9", true, kMsgBatchNeedsPool},
        {"empty pool", true, true, "", 0, "EC6108V9", true, "串号已用完"},
        {"no rows", true, true, "", 3, nullptr, true, kMsgBatchNoBoxes},
        {"no recognised box", true, true, "", 3, "nobody", true, kMsgModelUnknown},
        {"operator says no", true, true, "", 3, "EC6108V9", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchDialog s(c.pool, c.keepsPool);
        s.book->Error = c.openError;
        if (!c.withLedger) {
            s.services.Ledger = nullptr;
        }
        // Rewired, so the case's ledger is the one the dialog sees from its start.
        DialogServices wired = s.services.Wire();
        wired.Runner = s.runner;
        wired.Probes = std::make_shared<testing::OpenProber>();
        s.dialog = std::make_unique<CQuenlorDlg>(s.view, wired);
        s.view.Messages.clear();
        s.dialog->OnInitDialog();
        s.view.Messages.clear();
        s.view.AnswerYes = c.answer;
        if (c.equipment != nullptr) {
            s.AddRow("127.0.150.21", c.equipment);
        }
        s.dialog->OnBatchBurn();
        EXPECT_FALSE(s.dialog->BatchRunning());
        if (c.message != nullptr) {
            ASSERT_EQ(s.view.Messages.size(), 1u) << s.view.Messages.front().first;
            EXPECT_EQ(s.view.Messages[0].first, c.message);
            EXPECT_EQ(s.view.Messages[0].second, MessageKind::Warning);
            EXPECT_TRUE(s.view.Questions.empty());
        } else {
            EXPECT_TRUE(s.view.Messages.empty());
            EXPECT_EQ(s.view.Questions.size(), 1u);
        }
        EXPECT_TRUE(s.runner->Script.Lines().empty());
        EXPECT_EQ(s.States(), Strings(c.equipment != nullptr ? 1 : 0, ""));
    }
}

TEST(DialogBatch, ARunningBatchRefusesScanWriteAndAnotherBatchAndAScanRefusesIt) {
    BatchDialog s(2, true, NoReadBack());
    s.AddRow("127.0.150.31", "EC6108V9");
    s.runner->Hold("adb connect");
    s.dialog->OnBatchBurn();
    ASSERT_TRUE(s.dialog->BatchRunning());
    ASSERT_TRUE(s.view.PumpUntil([&] { return s.States()[0] == kBatchRunningState; }));
    EXPECT_EQ(s.view.Texts[kIdStatusScan], "成功 0 · 失败 0 · 剩余串号 2");
    s.dialog->OnScan();
    s.dialog->OnWriteSerial();
    s.dialog->OnBatchBurn();
    ASSERT_EQ(s.view.Messages.size(), 3u);
    for (const auto& message : s.view.Messages) {
        EXPECT_EQ(message.first, kMsgBatchRunning);
    }
    EXPECT_TRUE(s.services.Scans->LastAddresses.empty());
    EXPECT_TRUE(s.services.Burns->Requests().empty());
    s.runner->Release();
    ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->BatchRunning(); }));
    EXPECT_EQ(s.States()[0], "成功 " + Serial(1));
    EXPECT_EQ(s.view.Texts[kIdStatusScan], "成功 1 · 失败 0 · 剩余串号 1");

    // And the other way round: a scan refuses the batch.
    s.services.Scans->Hold = true;
    s.view.Messages.clear();
    s.dialog->OnScan();
    ASSERT_TRUE(s.dialog->ScanRunning());
    s.dialog->OnBatchBurn();
    ASSERT_EQ(s.view.Messages.size(), 1u);
    EXPECT_EQ(s.view.Messages[0].first, kMsgScanRunning);
    EXPECT_FALSE(s.dialog->BatchRunning());
}

// Nine boxes, eight at once: the first close lets the eight finish and starts the ninth not.
struct ClosingBatch : BatchDialog {
    ClosingBatch() : BatchDialog(9, true, NoReadBack()) {
        for (int n = 1; n <= 9; ++n) {
            AddRow("127.0.150." + std::to_string(40 + n), "EC6108V9");
        }
        runner->Hold("adb connect");
        dialog->OnBatchBurn();
        // The boxes' threads post nothing while they wait, so the count is polled.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (runner->Waiting() < 8 && std::chrono::steady_clock::now() < deadline) {
            view.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(runner->Waiting(), 8);
        // The close box asks first; No leaves the batch running.
        view.AnswerYes = false;
        EXPECT_FALSE(dialog->OnCloseRequested());
        EXPECT_EQ(view.Questions.back(),
                  "正在批量烧写，关闭程序？烧写中的机顶盒完成并记录后关闭。");
        EXPECT_EQ(view.Texts[kIdStatusScan].rfind(kMsgBatchStopping, 0), std::string::npos);
        EXPECT_TRUE(view.Texts[kIdClosingNotice].empty());
        view.AnswerYes = true;
        EXPECT_FALSE(dialog->OnCloseRequested());
        EXPECT_EQ(view.Texts[kIdStatusScan].rfind(kMsgBatchStopping, 0), 0u);
        EXPECT_EQ(view.Texts[kIdClosingNotice], "正在等待 8 台完成，完成后自动关闭");
    }
};

TEST(DialogBatch, ClosingLetsTheRunningBoxesFinishThenClosesTheWindow) {
    ClosingBatch s;
    EXPECT_TRUE(s.dialog->BatchRunning());
    s.runner->Release();
    ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->BatchRunning(); }));
    EXPECT_EQ(s.view.Log.back(), "close");
    // The banner counted the boxes down as they finished.
    EXPECT_NE(std::find(s.view.Log.begin(), s.view.Log.end(),
                        "text:" + std::to_string(kIdClosingNotice) +
                            "=正在等待 1 台完成，完成后自动关闭"),
              s.view.Log.end());
    EXPECT_TRUE(s.view.Messages.empty());  // no box stands in the way of the close
    const Strings states = s.States();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(states[static_cast<std::size_t>(i)].rfind("成功 ", 0), 0u);
    }
    EXPECT_EQ(states[8], "未开始");
    EXPECT_EQ(s.Records().size(), 8u);
    EXPECT_EQ(s.Counts().Free, 1);
    EXPECT_EQ(s.Counts().Reserved, 0);
    // The window is closing now: the view's close asks again and is let through.
    EXPECT_TRUE(s.dialog->OnCloseRequested());
}

TEST(DialogBatch, ASecondCloseEndsTheChildrenAndEveryBoxIsStillRecorded) {
    ClosingBatch s;
    s.view.AnswerYes = false;
    EXPECT_FALSE(s.dialog->OnCloseRequested());
    EXPECT_EQ(s.view.Questions.back(), "正在等待 8 台完成。立即关闭？未完成的机顶盒记为失败。");
    s.view.AnswerYes = true;
    EXPECT_TRUE(s.dialog->OnCloseRequested());
    s.dialog->Shutdown();  // as the view does once the close is let through
    const auto records = s.Records();
    ASSERT_EQ(records.size(), 8u);
    for (const auto& record : records) {
        EXPECT_EQ(record.Outcome, ledger::kOutcomeFailed);
    }
    EXPECT_EQ(s.Counts().Free, 9);
    EXPECT_EQ(s.Counts().Reserved, 0);
}

}  // namespace
}  // namespace quenlor::ui
