// The serial and the box the operator means: a scanned serial replaces one the program filled
// in, a success leaves no box chosen, a write without a box or model is refused before anything
// runs, and 读取 reads a box off the window's thread.
#include <gtest/gtest.h>

#include "sample_serials.h"
#include "started_dialog.h"
#include "ui/address_text.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {
namespace {

using Strings = std::vector<std::string>;
using testing::FakeLedger;

using test::kS1;
using test::kS2;
constexpr const char* kLabel = "0123456789ABCDEF0123456789ABCDEF";  // on the box's label
constexpr int kEc6108v9 = 12;

struct Bench : testing::StartedDialog {
    Bench() : StartedDialog({}, std::make_shared<FakeLedger>()) {
        ListRows({{"1", "127.0.93.1", "5555", "EC6108V9", "B", "M"},
                  {"2", "127.0.93.2", "5555", "EC6108V9", "B", "M"},
                  {"3", "127.0.93.3", "5555", "unknown", "B", "M"}});
        services.SerialFiles->Files["/lists/a.txt"] = {{kS1, kS2}, ""};
        dialog->OnSerialListChosen("/lists/a.txt");
    }
    // The press of Enter; the burn's outcome is shown before this returns.
    void Enter() {
        dialog->OnWriteSerial();
        ASSERT_TRUE(view.PumpUntil([&] { return !dialog->WriteRunning(); }));
    }
    std::vector<std::pair<std::string, std::string>> Burnt() {
        std::vector<std::pair<std::string, std::string>> burnt;
        for (const WriteRequest& r : services.Burns->Requests()) {
            burnt.emplace_back(r.Address, r.SerialText);
        }
        return burnt;
    }
};

TEST(OperatorsSerial, ScannedSerialReplacesTheFilledOneAndEnterEnterBurnsOnce) {
    Bench s;
    s.dialog->OnResultPicked(0);
    s.dialog->OnSerialPicked(0);
    s.Enter();
    // The list moved on to the next serial, and the box just burnt is no target any more.
    EXPECT_EQ(s.view.Texts[kIdSerialField], kS2);
    EXPECT_EQ(s.view.Addresses[kIdBoxAddress], AddressNumbers{});
    EXPECT_EQ(s.view.Texts[kIdStatusTarget].rfind("目标：未选机顶盒 · EC6108V9 · 串号 2222", 0), 0u)
        << s.view.Texts[kIdStatusTarget];
    s.dialog->OnWriteSerial();
    EXPECT_FALSE(s.dialog->WriteRunning());
    EXPECT_EQ(s.view.Messages.back().first, kMsgNoTarget);

    // The next box keeps the serial the list filled in, and Enter would burn it there.
    s.dialog->OnResultPicked(1);
    EXPECT_EQ(s.view.Texts[kIdSerialField], kS2);
    EXPECT_EQ(s.view.Focus, kIdSerialField);
    // The operator scans the box's label instead: those digits burn, nothing else.
    s.view.Type(kIdSerialField, kLabel);
    s.Enter();
    EXPECT_EQ(s.Burnt(), (std::vector<std::pair<std::string, std::string>>{
                             {"127.0.93.1", kS1}, {"127.0.93.2", kLabel}}));
    EXPECT_EQ(s.services.Ledger->Records.size(), 2u);
}

TEST(OperatorsSerial, APickClearsOnlyASerialTheOperatorTyped) {
    struct Case {
        const char* name;
        bool picked;        // the serial came from the list
        const char* typed;  // then typed by the operator
        std::string after;
    };
    const Case cases[] = {
        {"picked", true, "", kS1},
        {"typed", false, kLabel, ""},
        {"picked, then edited", true, "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench s;
        if (c.picked) {
            s.dialog->OnSerialPicked(0);
        }
        s.view.Type(kIdSerialField, c.typed);
        s.dialog->OnResultPicked(1);
        EXPECT_EQ(s.view.Texts[kIdSerialField], c.after);
    }
}

// One serial, one box: the last serial of the list stays in the field once burnt, but the next
// box's pick does not keep it.
TEST(OperatorsSerial, ASerialJustBurntIsNotKeptForTheNextBox) {
    Bench s;
    s.dialog->OnResultPicked(0);
    s.dialog->OnSerialPicked(1);
    s.Enter();
    EXPECT_EQ(s.view.Texts[kIdSerialField], kS2);
    s.dialog->OnResultPicked(1);
    EXPECT_EQ(s.view.Texts[kIdSerialField], "");
}

TEST(WriteTarget, NoBoxOrNoModelIsRefusedBeforeAnythingRunsOrIsRecorded) {
    struct Case {
        AddressNumbers address;
        int model;
        const char* said;
        int focus;
    };
    const Case cases[] = {
        {{127, 0, 93, 1}, -1, kMsgNoModel, kIdModelCombo},
        {{0, 0, 0, 0}, kEc6108v9, kMsgNoTarget, kIdResultList},
        {{0, 0, 0, 0}, -1, kMsgNoTarget, kIdResultList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        Bench s;
        s.view.Texts[kIdSerialField] = kLabel;
        s.view.Addresses[kIdBoxAddress] = c.address;
        s.view.ComboSelection = c.model;
        const std::size_t writes = s.services.Settings->Writes().size();
        s.dialog->OnWriteSerial();
        EXPECT_FALSE(s.dialog->WriteRunning());
        EXPECT_TRUE(s.view.BusyChanges.empty());
        EXPECT_TRUE(s.services.Burns->Requests().empty());
        EXPECT_TRUE(s.services.Ledger->Records.empty());
        EXPECT_EQ(s.services.Settings->Writes().size(), writes);
        EXPECT_EQ(s.view.Messages.back(),
                  std::make_pair(std::string(c.said), MessageKind::Warning));
        EXPECT_EQ(s.view.Focus, c.focus);
    }
}

TEST(ReadBox, ShowsTheBoxesSerialMacAndTheLedgersAccount) {
    ledger::LedgerRecord record;
    record.Time = "2026-12-01T08:00:00Z";
    record.Bench = "台架二";
    record.Address = "127.0.93.9";
    record.Outcome = ledger::kOutcomeSucceeded;
    struct Case {
        const char* name;
        BoxReading reading;
        MessageKind kind;
        std::string text;
    };
    const Case cases[] = {
        {"recorded",
         {true, kLabel, "45:67:89:AB:CD:EF", "", "", record, "15010038474e443352016b2f1a3f6d00"},
         MessageKind::Info,
         std::string(
             "读取 127.0.93.2 (EC6108V9)\n盒子标识: 15010038474e443352016b2f1a3f6d00\n串号: ") +
             kLabel +
             "\nMAC: 45:67:89:AB:CD:EF\n记录: local 2026-12-01T08:00:00Z · 台架二 · 127.0.93.9 · "
             "成功"},
        {"unknown to the ledger, a read form that keeps less",
         {true, "0123456789ABCDEF0123", "", "aml_keys 只保存 20 个字符", "", std::nullopt},
         MessageKind::Info,
         "读取 127.0.93.2 (EC6108V9)\n盒子标识: 无\n串号: 0123456789ABCDEF0123\nMAC: 无\naml_keys "
         "只保存 20 "
         "个字符\n记录: 不在记录中"},
        {"empty box",
         {true, "", "", "", "", std::nullopt},
         MessageKind::Info,
         "读取 127.0.93.2 (EC6108V9)\n盒子标识: 无\n串号: 无\nMAC: 无"},
        {"no read form: the box id all the same",
         {false, "", "", "", "", std::nullopt, "290b1000010d1900"},
         MessageKind::Info,
         "读取 127.0.93.2 (EC6108V9)\n盒子标识: 290b1000010d1900\n该型号无读取方式"},
        {"unreachable",
         {false, "", "", "", "adb connect: failed to connect", std::nullopt},
         MessageKind::Warning,
         "读取失败 127.0.93.2 (EC6108V9)\nadb connect: failed to connect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bench s;
        s.services.Reader->Answer = c.reading;
        s.view.Selected[kIdResultList] = {1, 2};
        s.dialog->OnReadSelectedBox();
        ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->ReadRunning(); }));
        EXPECT_EQ(s.services.Reader->Reads(),
                  (std::vector<std::pair<std::string, int>>{{"127.0.93.2", kEc6108v9}}));
        EXPECT_EQ(s.view.Messages.back(), std::make_pair(c.text, c.kind));
        const std::string firstLine = c.text.substr(0, c.text.find('\n'));
        EXPECT_EQ(s.view.Texts[kIdStatusOutcome].rfind("12:34:56 " + firstLine + " · ", 0), 0u);
        EXPECT_TRUE(s.view.BusyChanges.empty());  // the window stays usable
    }
}

TEST(ReadBox, NeedsAKnownModelAndRefusesOtherWorkWhileItRuns) {
    Bench s;
    // An unrecognised row is read only once the operator picked it and chose its model.
    s.view.Selected[kIdResultList] = {2};
    s.dialog->OnReadSelectedBox();
    EXPECT_EQ(s.view.Messages.back().first, kMsgReadUnrecognised);
    s.dialog->OnResultPicked(2);
    s.view.ComboSelection = 3;
    s.services.Reader->Hold();
    s.dialog->OnReadSelectedBox();
    ASSERT_TRUE(s.dialog->ReadRunning());
    EXPECT_EQ(s.view.Texts[kIdStatusOutcome], "12:34:56 正在读取 127.0.93.3…");

    // The read's adb lines must not be cut by a scan's, nor share the box with a burn.
    s.dialog->OnScan();
    s.dialog->OnWriteSerial();
    s.dialog->OnReadTargetBox();
    EXPECT_EQ(s.view.Messages.end()[-3].first, kMsgReadRunning);
    EXPECT_EQ(s.view.Messages.back().first, kMsgReadRunning);
    EXPECT_FALSE(s.dialog->ScanRunning());
    EXPECT_TRUE(s.services.Burns->Requests().empty());
    s.services.Reader->Release();
    ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->ReadRunning(); }));

    // The button reads the target with the chosen model; without one it refuses.
    s.dialog->OnReadTargetBox();
    ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->ReadRunning(); }));
    s.view.ComboSelection = -1;
    s.dialog->OnReadTargetBox();
    EXPECT_EQ(s.view.Messages.back().first, kMsgNoModel);
    EXPECT_EQ(s.services.Reader->Reads(),
              (std::vector<std::pair<std::string, int>>{{"127.0.93.3", 3}, {"127.0.93.3", 3}}));
}

}  // namespace
}  // namespace quenlor::ui
