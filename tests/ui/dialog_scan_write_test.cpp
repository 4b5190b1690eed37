// The scan and write buttons with their worker threads, refusals of overlapping work, and
// closing the window while work runs.
#include <gtest/gtest.h>
#include <thread>

#include "started_dialog.h"

namespace quenlor::ui {
namespace {

using testing::FakeDialogView;
using testing::FakeServices;
using Strings = std::vector<std::string>;

constexpr const char* kBoxId = "15010038474e443352016b2f1a3f6d00";

DeviceRecord Box(const std::string& address, const std::string& equipment) {
    return {true, address, "5555", equipment, "B1", "M1", kBoxId};
}

struct ScanWriteDialog : testing::StartedDialog {
    using StartedDialog::StartedDialog;
    std::vector<std::string> WritesAfterStart() {
        auto writes = services.Settings->Writes();
        writes.erase(writes.begin());  // MultiIP of the start
        return writes;
    }
    void Scan() {
        dialog->OnScan();
        ASSERT_TRUE(view.PumpUntil([&] { return !dialog->ScanRunning(); }));
    }
    void Write() {
        dialog->OnWriteSerial();
        ASSERT_TRUE(view.PumpUntil([&] { return !dialog->WriteRunning(); }));
    }
};

// The boxes are identified one at a time unless the settings ask for many at once.
TEST(DialogScan, IdentifiesManyBoxesAtOnceOnlyWhenTheSettingsSaySo) {
    for (const int stored : {0, 1}) {
        SCOPED_TRACE(stored);
        Settings settings;
        settings.ParallelProbe = stored;
        ScanWriteDialog s(settings);
        s.Scan();
        EXPECT_EQ(s.services.Scans->LastStrategy,
                  stored == 1 ? ScanStrategy::Parallel : ScanStrategy::Concurrent);
    }
}

TEST(DialogScan, StoresTheRangeAndFillsRowsInOrder) {
    ScanWriteDialog s;
    s.view.Addresses[kIdStartAddress] = {127, 0, 90, 10};
    s.view.Addresses[kIdEndAddress] = {10, 0, 0, 14};
    s.view.Texts[kIdTimeOut] = "";
    s.view.Checked[kIdStbOnlyCheck] = true;
    s.view.Rows[kIdResultList] = {{"1", "old"}};
    s.services.Scans->Found = {{"127.0.90.11", Box("127.0.90.11", "EC6108V9")},
                               {"127.0.90.13", Box("127.0.90.13", "HG680V")}};
    s.Scan();
    EXPECT_EQ(s.WritesAfterStart(),
              (Strings{"TimeOut=", "StartIP=127.0.90.10", "EndIP=127.0.90.14"}));
    EXPECT_EQ(s.services.Scans->LastAddresses,
              (Strings{"127.0.90.10", "127.0.90.11", "127.0.90.12", "127.0.90.13", "127.0.90.14"}));
    EXPECT_TRUE(s.services.Scans->LastOptions.StbOnly);
    const auto& rows = s.view.Rows[kIdResultList];
    ASSERT_EQ(rows.size(), 2u);
    // The box id in its own column, after the batch's state.
    EXPECT_EQ(rows[0], (Strings{"1", "127.0.90.11", "5555", "EC6108V9", "B1", "M1", "", kBoxId}));
    EXPECT_EQ(s.dialog->Results()[0].Record.BoxId, kBoxId);
    EXPECT_EQ(rows[1][0], "2");
    EXPECT_EQ(rows[1][3], "HG680V");
    EXPECT_EQ(s.view.Bar.Maximum, 5);
    EXPECT_EQ(s.view.Bar.Step, 1);
    EXPECT_EQ(s.view.Bar.Position, 0);
}

TEST(DialogScan, WhatAScanCouldNotDoIsSaidOnceInTheWindowsLife) {
    ScanWriteDialog s;
    s.view.Addresses[kIdStartAddress] = {127, 0, 90, 10};
    s.view.Addresses[kIdEndAddress] = {127, 0, 90, 12};
    s.services.Scans->Found = {{"127.0.90.11", Box("127.0.90.11", "EC6108V9")}};
    s.services.Scans->Notices = {ScanNotice::EchoNotPermitted, ScanNotice::EchoNotPermitted};
    s.Scan();
    s.services.Scans->Notices = {ScanNotice::OutOfDescriptors, ScanNotice::EchoNotPermitted};
    s.Scan();
    s.Scan();
    EXPECT_EQ(s.view.Messages, (std::vector<std::pair<std::string, MessageKind>>{
                                   {kMsgEchoNotPermitted, MessageKind::Info},
                                   {kMsgOutOfDescriptors, MessageKind::Info}}));
    EXPECT_EQ(s.view.Rows[kIdResultList].size(), 1u);  // the rows still come
}

TEST(DialogScan, ModesDecideTheAddresses) {
    struct Case {
        int mode;
        AddressNumbers start, end;
        std::size_t probes;
        const char* first;
        const char* endIp;
    };
    const Case cases[] = {
        {kIdSingleIp, {127, 0, 90, 100}, {127, 0, 90, 110}, 1, "127.0.90.100", "127.0.90.110"},
        {kIdMultiIp, {127, 0, 90, 110}, {127, 0, 90, 100}, 0, "", "127.0.90.100"},
        {kIdMultiIp, {127, 0, 90, 0}, {127, 0, 90, 255}, 256, "127.0.90.0", "127.0.90.255"},
        {kIdSwitchMode, {127, 0, 90, 1}, {127, 0, 90, 2}, 64, "192.168.1.101", "127.0.90.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probes);
        ScanWriteDialog s;
        for (int id : {kIdSingleIp, kIdMultiIp, kIdSwitchMode}) {
            s.view.Checked[id] = id == c.mode;
        }
        s.view.Addresses[kIdStartAddress] = c.start;
        s.view.Addresses[kIdEndAddress] = c.end;
        s.Scan();
        const auto& addresses = s.services.Scans->LastAddresses;
        ASSERT_EQ(addresses.size(), c.probes);
        if (c.probes > 0) {
            EXPECT_EQ(addresses.front(), c.first);
        }
        EXPECT_EQ(s.WritesAfterStart().back(), std::string("EndIP=") + c.endIp);
        EXPECT_EQ(s.view.Bar.Position, 0);
    }
}

TEST(DialogScan, TheStatusBarFollowsTheScanAndTheButtonStopsIt) {
    ScanWriteDialog s;
    s.services.Scans->Hold = true;  // waits after the first address until stopped
    s.view.Addresses[kIdStartAddress] = {127, 0, 90, 10};
    s.view.Addresses[kIdEndAddress] = {127, 0, 90, 14};
    s.services.Scans->Found = {{"127.0.90.10", Box("127.0.90.10", "EC6108V9")}};
    s.services.Desk->NowMs = 1000;
    s.dialog->OnScan();
    ASSERT_TRUE(s.dialog->ScanRunning());
    EXPECT_EQ(s.view.Texts[kIdScanButton], kStopCaption);
    EXPECT_EQ(s.view.Texts[kIdStatusScan], "正在扫描 1/5 · 127.0.90.10");
    ASSERT_TRUE(s.view.PumpUntil([&] { return s.view.Bar.Position == 1; }));
    EXPECT_EQ(s.view.Texts[kIdStatusScan], "正在扫描 2/5 · 127.0.90.11");

    // A write during the scan is refused; the scan button stops it, keeping its rows.
    s.dialog->OnWriteSerial();
    ASSERT_EQ(s.view.Messages.size(), 1u);
    EXPECT_EQ(s.view.Messages[0].first, kMsgScanRunning);
    EXPECT_TRUE(s.services.Burns->Requests().empty());
    s.services.Desk->NowMs = 3350;
    s.dialog->OnScan();
    ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->ScanRunning(); }));
    EXPECT_EQ(s.view.Texts[kIdStatusScan], "已停止 · 找到 1 台，用时 2.4 秒");
    EXPECT_EQ(s.view.Texts[kIdScanButton], kScanCaption);
    EXPECT_EQ(s.view.Rows[kIdResultList].size(), 1u);
    EXPECT_EQ(s.view.Bar.Position, 0);
    EXPECT_EQ(s.view.Log.back(), "fit:1011");

    // A new scan runs to its end.
    s.services.Scans->Hold = false;
    s.Scan();
    EXPECT_EQ(s.view.Texts[kIdStatusScan], "找到 1 台，用时 0.0 秒");
    EXPECT_EQ(s.view.Rows[kIdResultList].size(), 1u);
}

TEST(DialogScan, ClosingDuringAScanLeavesTheViewAlone) {
    ScanWriteDialog s;
    s.services.Scans->Hold = true;
    s.services.Scans->Found = {{"192.168.0.100", Box("192.168.0.100", "X")}};
    s.dialog->OnScan();
    s.dialog->Shutdown();
    s.dialog.reset();
    s.view.Pump();  // events posted before the close run after it and must do nothing
    EXPECT_TRUE(s.view.Rows[kIdResultList].empty());
}

TEST(DialogWrite, SendsTheFieldsAndShowsTheOutcome) {
    struct Case {
        const char* name;
        WriteResult answer;
        bool reboot;
        int model;
        const char* shown;
        int restarts;
    };
    const Case cases[] = {
        {"success", {WriteOutcome::Succeeded, "烧写成功!", ""}, false, 12, "烧写成功!", 0},
        {"success with restart",
         {WriteOutcome::Succeeded, "烧写成功!", ""},
         true,
         13,
         "烧写成功!",
         1},
        {"failure with restart asked",
         {WriteOutcome::Failed, "烧写失败!", ""},
         true,
         5,
         "烧写失败!",
         0},
        {"refused serial",
         {WriteOutcome::InvalidSerial, "串号不合法", ""},
         false,
         0,
         "串号不合法",
         0},
        {"adb missing",
         {WriteOutcome::Failed, "烧写失败!", "未找到 adb 程序: adb"},
         false,
         0,
         "烧写失败!\n未找到 adb 程序: adb",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanWriteDialog s;
        s.services.Burns->Answer = c.answer;
        s.view.Texts[kIdSerialField] = "0123456789abcdef0123456789ABCDEF ";
        s.view.Addresses[kIdBoxAddress] = {127, 0, 90, 7};
        s.view.ComboSelection = c.model;
        s.view.Checked[kIdRebootCheck] = c.reboot;
        s.Write();
        const auto requests = s.services.Burns->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].SerialText, "0123456789abcdef0123456789ABCDEF ");
        EXPECT_EQ(requests[0].Address, "127.0.90.7");
        EXPECT_EQ(requests[0].ModelIndex, c.model);
        EXPECT_EQ(requests[0].RebootAfterWrite, c.reboot);
        EXPECT_EQ(s.WritesAfterStart(),
                  (Strings{"CurrentIP=127.0.90.7", "CurrentModel=" + std::to_string(c.model)}));
        ASSERT_EQ(s.view.Messages.size(), 1u);
        EXPECT_EQ(s.view.Messages[0].first, c.shown);
        EXPECT_EQ(s.view.Messages[0].second, c.answer.Outcome == WriteOutcome::Succeeded
                                                 ? MessageKind::Info
                                                 : MessageKind::Warning);
        // The outcome stays readable in the status bar after the box is closed.
        const std::string line =
            c.answer.Detail.empty() ? c.answer.Message : c.answer.Message + " · " + c.answer.Detail;
        EXPECT_EQ(s.view.Texts[kIdStatusOutcome], "12:34:56 " + line);
        EXPECT_EQ(s.view.BusyChanges, (std::vector<bool>{true, false}));
        s.dialog->Shutdown();  // waits for the restart thread
        EXPECT_EQ(s.services.Burns->Restarts.load(), c.restarts);
        // The serial, the lists, the model and the address stay as they were.
        EXPECT_EQ(s.view.Texts[kIdSerialField], "0123456789abcdef0123456789ABCDEF ");
        EXPECT_EQ(s.view.ComboSelection, c.model);
    }
}

TEST(DialogWrite, AnUnrecognisedPickLeavesNoModelAndTheWriteRefuses) {
    ScanWriteDialog s;
    s.ListRows({{"1", "127.0.90.21", "5555", "EC6108V9", "B", "M"},
                {"2", "127.0.90.22", "5555", "unknown", "B", "M"}});
    s.dialog->OnResultPicked(0);
    s.dialog->OnResultPicked(1);
    s.dialog->OnWriteSerial();
    EXPECT_FALSE(s.dialog->WriteRunning());
    EXPECT_TRUE(s.services.Burns->Requests().empty());
    EXPECT_EQ(s.view.Messages.back().first, kMsgNoModel);
    EXPECT_EQ(s.view.Focus, kIdModelCombo);
}

// The read-back is the stored setting's to decide (on when absent), and its line is shown under
// the verdict; the window itself never writes the setting.
TEST(DialogWrite, ReadBackFollowsTheStoredSettingAndShowsItsLine) {
    for (const int stored : {1, 0}) {
        SCOPED_TRACE(stored);
        Settings settings;
        settings.VerifyAfterWrite = stored;
        ScanWriteDialog s(settings);
        s.services.Burns->Answer = {WriteOutcome::Failed, "烧写失败!",
                                    "校验失败: mac (unifykeys) 应为 \"x\", 读回 \"\""};
        s.view.Texts[kIdSerialField] = "0123456789abcdef0123456789ABCDEF";
        s.view.ComboSelection = 11;
        s.Write();
        ASSERT_EQ(s.services.Burns->Requests().size(), 1u);
        EXPECT_EQ(s.services.Burns->Requests()[0].Verify, stored == 1);
        ASSERT_EQ(s.view.Messages.size(), 1u);
        EXPECT_EQ(s.view.Messages[0].first,
                  "烧写失败!\n校验失败: mac (unifykeys) 应为 \"x\", 读回 \"\"");
        for (const std::string& write : s.WritesAfterStart()) {
            EXPECT_EQ(write.find("VerifyAfterWrite"), std::string::npos);
        }
    }
}

// Closing ends the children in flight first, so a burn stuck on adb returns within the grace
// instead of outliving the window; the ending happens once.
TEST(DialogWrite, ClosingEndsTheChildrenBeforeWaitingForTheBurn) {
    FakeDialogView view;
    FakeServices services;
    int ended = 0;
    bool writeInFlight = false;
    std::unique_ptr<CQuenlorDlg> dialog;
    DialogServices wired = services.Wire();
    wired.EndChildren = [&] {
        ++ended;
        writeInFlight = dialog->WriteRunning();
        services.Burns->Release();  // the burn's adb call comes back, ended
    };
    dialog = std::make_unique<CQuenlorDlg>(view, wired);
    dialog->OnInitDialog();
    services.Burns->HoldNext();
    dialog->OnWriteSerial();
    ASSERT_TRUE(dialog->WriteRunning());
    dialog->Shutdown();
    dialog->Shutdown();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(writeInFlight);
}

TEST(DialogWrite, ARunningWriteRefusesAScanAndAnotherWrite) {
    ScanWriteDialog s;
    s.services.Burns->HoldNext();
    s.dialog->OnWriteSerial();
    ASSERT_TRUE(s.dialog->WriteRunning());
    s.dialog->OnScan();
    s.dialog->OnWriteSerial();
    ASSERT_EQ(s.view.Messages.size(), 2u);
    EXPECT_EQ(s.view.Messages[0].first, kMsgWriteRunning);
    EXPECT_EQ(s.view.Messages[1].first, kMsgWriteRunning);
    EXPECT_TRUE(s.services.Scans->LastAddresses.empty());
    s.services.Burns->Release();
    ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->WriteRunning(); }));
    EXPECT_EQ(s.view.Messages.back().first, "烧写成功!");
    EXPECT_EQ(s.services.Burns->Requests().size(), 1u);
}

TEST(DialogWrite, ARunningRestartRefusesScanAndWriteUntilItEnds) {
    ScanWriteDialog s;
    s.view.Checked[kIdRebootCheck] = true;
    s.services.Burns->HoldRestart();
    s.Write();
    ASSERT_TRUE(s.dialog->RestartRunning());
    s.dialog->OnScan();
    s.dialog->OnWriteSerial();
    EXPECT_EQ(s.view.Messages, (std::vector<std::pair<std::string, MessageKind>>{
                                   {"烧写成功!", MessageKind::Info},
                                   {kMsgWriteRunning, MessageKind::Info},
                                   {kMsgWriteRunning, MessageKind::Info}}));
    EXPECT_TRUE(s.services.Scans->LastAddresses.empty());
    EXPECT_EQ(s.services.Burns->Requests().size(), 1u);
    s.services.Burns->ReleaseRestart();
    ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->RestartRunning(); }));
    EXPECT_EQ(s.services.Burns->Restarts.load(), 1);
    s.Scan();
    EXPECT_EQ(s.services.Scans->LastAddresses.size(), 11u);
}

TEST(DialogWrite, ClosingDuringARestartGivesUpAfterTheGrace) {
    auto services = std::make_unique<FakeServices>();
    auto burns = services->Burns;
    burns->HoldRestart();
    {
        FakeDialogView view;
        CQuenlorDlg dialog(view, services->Wire());
        dialog.OnInitDialog();
        view.Checked[kIdRebootCheck] = true;
        dialog.OnWriteSerial();
        ASSERT_TRUE(view.PumpUntil([&] { return dialog.RestartRunning(); }));
        dialog.Shutdown();  // returns though the restart is still held
        EXPECT_EQ(burns->Restarts.load(), 0);
    }
    services.reset();
    burns->ReleaseRestart();
    for (int i = 0; i < 500 && burns->Restarts.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(burns->Restarts.load(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // lets the detached thread end
}

TEST(DialogWrite, ClosingDuringAWriteWaitsBrieflyThenLetsItRunOut) {
    ScanWriteDialog s;
    s.services.Burns->HoldNext();
    s.dialog->OnWriteSerial();
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.services.Burns->Release();
    });
    s.dialog->Shutdown();  // the burn ends within the grace period and is joined
    releaser.join();
    EXPECT_TRUE(s.services.Burns->Finished());
    s.dialog.reset();
    s.view.Pump();
    EXPECT_TRUE(s.view.Messages.empty());
}

TEST(DialogWrite, ABurnOutlastingTheCloseNeverReachesTheView) {
    auto services = std::make_unique<FakeServices>();
    auto burns = services->Burns;
    {
        FakeDialogView view;
        CQuenlorDlg dialog(view, services->Wire());
        dialog.OnInitDialog();
        burns->HoldNext();
        dialog.OnWriteSerial();
        dialog.Shutdown();  // gives up waiting and leaves the burn thread running
        EXPECT_FALSE(burns->Finished());
    }
    services.reset();  // the burn thread still holds what it uses
    burns->Release();
    for (int i = 0; i < 500 && !burns->Finished(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(burns->Finished());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // lets the detached thread end
}

// A scanner's label arriving while a burn runs, or right after its success, is the next
// box's serial: it replaces the one being burnt whole, the list's next serial does not push it
// out, the pick of the next box keeps it, and only it is burnt there.
TEST(DialogWrite, ALabelScannedDuringOrAfterABurnWaitsForTheNextBox) {
    const std::string first = "11111111111111111111111111111111";
    const std::string during = "22222222222222222222222222222222";
    const std::string after = "33333333333333333333333333333333";
    const std::string stray = "5555555555555555555555555555555A";
    struct Case {
        const char* name;
        bool whileBurning;  // else right after the success, while its box is open
        // Labels scanned before the last one, each landing behind a whole waiting label.
        std::vector<std::string> before;
    };
    const std::vector<Case> cases = {
        {"during the burn", true, {}},
        {"after the success", false, {}},
        {"during the burn, scanned again", true, {during}},
        {"after the success, scanned again", false, {after}},
        {"during the burn, another label before", true, {stray, stray}},
        {"after the success, another label before", false, {stray}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanWriteDialog s;
        s.ListRows({{"1", "127.0.93.1", "5555", "EC6108V9", "B", "M"},
                    {"2", "127.0.93.2", "5555", "EC6108V9", "B", "M"}});
        // The list's next serial would otherwise be filled in after the success.
        s.services.SerialFiles->Files["/l.txt"] = {{first, "44444444444444444444444444444444"}, ""};
        s.view.Texts[kIdImportPath] = "/l.txt";
        s.dialog->OnImportPathConfirmed();
        s.dialog->OnResultPicked(0);
        s.view.Type(kIdSerialField, first);
        s.dialog->OnFormChanged();
        const std::string next = c.whileBurning ? during : after;
        // Key by key, as a scanner types and the views report each change.
        auto scan = [&] {
            for (const std::string& label : c.before) {
                for (const char key : label) {
                    s.view.Type(kIdSerialField, std::string(1, key));
                    s.dialog->OnFormChanged();
                }
            }
            for (const char key : next) {
                s.view.Type(kIdSerialField, std::string(1, key));
                s.dialog->OnFormChanged();
            }
        };
        if (c.whileBurning) {
            s.services.Burns->HoldNext();
            s.dialog->OnWriteSerial();
            scan();
            s.services.Burns->Release();
            ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->WriteRunning(); }));
        } else {
            s.view.WhileMessageOpen = scan;
            s.Write();
            s.view.WhileMessageOpen = nullptr;
        }
        EXPECT_EQ(s.view.Messages.back().first, "烧写成功!");
        EXPECT_EQ(s.view.Texts[kIdSerialField], next);
        s.dialog->OnResultPicked(1);
        EXPECT_EQ(s.view.Texts[kIdSerialField], next);
        s.Write();
        const auto requests = s.services.Burns->Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].SerialText, first);
        EXPECT_EQ(requests[0].Address, "127.0.93.1");
        EXPECT_EQ(requests[1].SerialText, next);
        EXPECT_EQ(requests[1].Address, "127.0.93.2");
    }
    // A serial typed for a chosen box was meant for it: picking another drops it.
    ScanWriteDialog s;
    s.ListRows({{"1", "127.0.93.1", "5555", "EC6108V9", "B", "M"},
                {"2", "127.0.93.2", "5555", "EC6108V9", "B", "M"}});
    s.dialog->OnResultPicked(0);
    s.view.Type(kIdSerialField, first);
    s.dialog->OnFormChanged();
    s.dialog->OnResultPicked(1);
    EXPECT_EQ(s.view.Texts[kIdSerialField], "");
    // Two serials pasted at once are no rescan: which one was meant is not known.
    s.view.Type(kIdSerialField, first + during);
    s.dialog->OnFormChanged();
    EXPECT_EQ(s.view.Texts[kIdSerialField], first + during);
}

}  // namespace
}  // namespace quenlor::ui
