// The pool's held serials in the serial list (marked 待处理, settled with 释放 or 作废 from its
// menu) and the question before a burn over a box that already holds a recorded serial.
#include <gtest/gtest.h>

#include "sample_serials.h"
#include "started_dialog.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {
namespace {

using Strings = std::vector<std::string>;
using testing::FakeLedger;

using test::kS1;
using test::kS2;
using test::kS3;

ledger::LedgerRecord Record(const char* serial, const char* outcome) {
    ledger::LedgerRecord r;
    r.Time = "2026-12-01T08:00:00Z";
    r.Bench = "台架二";
    r.Address = "127.0.92.5";
    r.Serial = serial;
    r.Outcome = outcome;
    return r;
}

ledger::PoolEntry HeldAt(const char* serial, const char* address) {
    ledger::PoolEntry e;
    e.Serial = serial;
    e.State = ledger::PoolState::Held;
    e.Box = {address, 5555, "EC6108V9"};
    return e;
}

struct HeldDialog : testing::StartedDialog {
    explicit HeldDialog(std::shared_ptr<FakeLedger> book) : StartedDialog({}, book), Book(book) {}

    void Import(const Strings& lines) {
        services.SerialFiles->Files["/lists/a.txt"] = {lines, ""};
        view.Texts[kIdImportPath] = "/lists/a.txt";
        dialog->OnReloadSerialList();
    }
    // The serial list's 释放 and 作废, the menu's last two entries.
    std::vector<MenuEntry> HeldEntries() {
        const std::vector<MenuEntry> menu = dialog->ListMenu(kIdSerialList);
        return {menu.end() - 2, menu.end()};  // the serial list's menu has two entries before
    }
    std::vector<bool> MenuEnabled(std::vector<int> selected) {
        view.Selected[kIdSerialList] = std::move(selected);
        std::vector<bool> enabled;
        for (const MenuEntry& entry : HeldEntries()) {
            enabled.push_back(entry.Enabled);
        }
        return enabled;
    }
    void Choose(int row, int command, bool yes) {
        view.Selected[kIdSerialList] = {row};
        view.AnswerYes = yes;
        dialog->OnListMenuEntry(kIdSerialList, command);
    }
    void Write() {
        view.Addresses[kIdBoxAddress] = {127, 0, 92, 1};
        view.ComboSelection = 0;
        dialog->OnWriteSerial();
        ASSERT_TRUE(view.PumpUntil([&] { return !dialog->WriteRunning(); }));
    }

    std::shared_ptr<FakeLedger> Book;
};

TEST(HeldSerials, AreMarkedAndOfferedForReleaseOrRetirementOnlyAlone) {
    auto book = std::make_shared<FakeLedger>();
    book->Records = {Record(kS2, ledger::kOutcomeFailed)};
    book->Held = {HeldAt(kS2, "127.0.92.7")};
    HeldDialog s(book);
    s.Import({kS1, std::string(" ") + kS2, kS3, "not a serial"});
    EXPECT_EQ(s.Marks(), (Strings{"未用", "待处理", "未用", "无效"}));

    const auto entries = s.HeldEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Text, "释放");
    EXPECT_EQ(entries[1].Text, "作废");
    EXPECT_EQ(s.MenuEnabled({1}), (std::vector<bool>{true, true}));
    for (const std::vector<int>& other : {std::vector<int>{}, {0}, {3}, {1, 2}}) {
        EXPECT_EQ(s.MenuEnabled(other), (std::vector<bool>{false, false})) << other.size();
    }

    // A chosen entry on a row that is not held does nothing.
    s.Choose(0, kMenuReleaseHeld, true);
    EXPECT_TRUE(s.view.Questions.empty());

    // Without a ledger there is nothing to settle and no entry for it.
    testing::StartedDialog plain;
    plain.view.Selected[kIdSerialList] = {0};
    for (const MenuEntry& entry : plain.dialog->ListMenu(kIdSerialList)) {
        EXPECT_NE(entry.Command, kMenuReleaseHeld);
        EXPECT_NE(entry.Command, kMenuRetireHeld);
    }
}

TEST(HeldSerials, ReleaseAndRetireAskFirstThenTellTheLedgerAndRefreshTheMarks) {
    auto book = std::make_shared<FakeLedger>();
    book->Records = {Record(kS2, ledger::kOutcomeFailed)};
    book->Held = {HeldAt(kS2, "127.0.92.7"), HeldAt(kS3, "127.0.92.8")};
    HeldDialog s(book);
    s.Import({kS1, kS2, kS3});
    EXPECT_EQ(s.Marks(), (Strings{"未用", "待处理", "待处理"}));

    s.Choose(1, kMenuReleaseHeld, false);
    EXPECT_EQ(
        s.view.Questions,
        Strings{std::string("释放串号 ") + kS2 +
                " (MAC 22:22:22:22:22:22)? 请先确认机顶盒 127.0.92.7:5555 上没有此串号和 MAC。"});
    EXPECT_TRUE(book->Settled.empty());
    EXPECT_EQ(s.Marks()[1], "待处理");

    s.Choose(1, kMenuReleaseHeld, true);
    EXPECT_EQ(book->Settled, Strings{std::string("release ") + kS2 + " 窗口释放"});
    EXPECT_EQ(s.Marks(), (Strings{"未用", "失败", "待处理"}));  // its records tell the rest
    EXPECT_EQ(s.view.Texts[kIdStatusOutcome], std::string("12:34:56 已释放串号 ") + kS2);

    // A ledger that refuses says so in a warning box, and the row stays held.
    book->SettleError = "ledger postgresql://db/q: connection refused";
    s.Choose(2, kMenuRetireHeld, true);
    EXPECT_EQ(s.view.Questions.back(), std::string("作废串号 ") + kS3 + "? 作废后不再使用。");
    ASSERT_FALSE(s.view.Messages.empty());
    EXPECT_EQ(s.view.Messages.back(),
              std::make_pair(std::string("作废失败：ledger postgresql://db/q: connection refused"),
                             MessageKind::Warning));
    EXPECT_EQ(s.Marks()[2], "待处理");

    book->SettleError.clear();
    s.Choose(2, kMenuRetireHeld, true);
    EXPECT_EQ(book->Settled.back(), std::string("retire ") + kS3 + " 窗口作废");
    EXPECT_EQ(s.Marks()[2], "未用");

    // Settled elsewhere since the marks were read: nothing to ask, and the row is marked anew.
    book->Held = {HeldAt(kS1, "127.0.92.9")};
    s.Import({kS1, kS2, kS3});
    book->Held.clear();
    const std::size_t asked = s.view.Questions.size();
    s.Choose(0, kMenuReleaseHeld, true);
    EXPECT_EQ(s.view.Questions.size(), asked);
    EXPECT_EQ(s.view.Messages.back().first, std::string("串号 ") + kS1 + " 已不是待处理状态");
    EXPECT_EQ(s.Marks()[0], "未用");
}

TEST(HeldSerials, AFailedBurnThatLeavesItsSerialHeldMarksItPending) {
    auto book = std::make_shared<FakeLedger>();
    HeldDialog s(book);
    s.Import({kS1, kS2});
    book->Held = {HeldAt(kS1, "127.0.92.1")};  // what the burn's record does to the pool
    s.services.Burns->Answer = {WriteOutcome::Failed, "烧写失败!", "第 3 行: error: closed", {}};
    s.view.Texts[kIdSerialField] = kS1;
    s.Write();
    EXPECT_EQ(s.Marks(), (Strings{"待处理", "未用"}));
}

TEST(Overwrite, ABoxHoldingARecordedSerialIsBurntOverOnlyAfterYes) {
    auto book = std::make_shared<FakeLedger>();
    book->Records = {Record(kS1, ledger::kOutcomeSucceeded)};
    HeldDialog s(book);
    s.services.Burns->Present = {true, kS1, "11:11:11:11:11:11"};
    s.Import({kS2, kS3});
    s.dialog->OnSerialPicked(0);

    s.view.AnswerYes = false;
    s.Write();
    const std::string question = std::string("该机顶盒已有串号 ") + kS1 +
                                 " (local 2026-12-01T08:00:00Z · 台架二)。改写为新串号?";
    EXPECT_EQ(s.view.Questions, Strings{question});
    // Stopped before anything carrying the serial went out: nothing recorded, the serial back.
    EXPECT_EQ(book->Claims, (std::vector<std::pair<std::string, bool>>{{kS2, false}}));
    EXPECT_EQ(book->GivenBack, Strings{kS2});
    EXPECT_EQ(book->Records.size(), 1u);
    EXPECT_EQ(s.Marks(), (Strings{"未用", "未用"}));
    EXPECT_EQ(s.view.Texts[kIdSerialField], kS2);
    EXPECT_EQ(s.view.Addresses[kIdBoxAddress], (AddressNumbers{127, 0, 92, 1}));
    EXPECT_EQ(s.view.Texts[kIdStatusOutcome],
              std::string("12:34:56 未改写，未烧写 · 该机顶盒已有串号 ") + kS1 +
                  " (local 2026-12-01T08:00:00Z · 台架二)");
    EXPECT_TRUE(s.view.Messages.empty());
    EXPECT_EQ(s.view.BusyChanges, (std::vector<bool>{true, false}));

    s.view.AnswerYes = true;
    s.services.Burns->Answer.PreviousSerial = kS1;
    s.Write();
    EXPECT_EQ(s.view.Questions, (Strings{question, question}));
    EXPECT_EQ(book->Claims.back(), std::make_pair(std::string(kS2), true));
    ASSERT_EQ(book->Records.size(), 2u);
    EXPECT_EQ(book->Records.back().Serial, kS2);
    EXPECT_EQ(book->Records.back().Outcome, ledger::kOutcomeSucceeded);
    EXPECT_EQ(book->Records.back().PreviousSerial, kS1);
    EXPECT_EQ(s.view.Messages.back().first, "烧写成功!");
    EXPECT_EQ(s.Marks(), (Strings{"已烧写", "未用"}));
    EXPECT_EQ(s.view.Texts[kIdSerialField], kS3);

    // The box's own serial burnt again (a retry) is no overwrite: no question.
    s.services.Burns->Present = {true, kS3, "33:33:33:33:33:33"};
    s.Write();
    EXPECT_EQ(s.view.Questions.size(), 2u);
    EXPECT_EQ(book->Records.back().Serial, kS3);
}

// A box holding a serial recorded for another box (by hardware identity) is a copy of that
// identity: red with the alarm, the question says so, and yes gives it a serial of its own.
TEST(Overwrite, ACloneOfAnotherBoxsIdentityIsADuplicate) {
    auto book = std::make_shared<FakeLedger>();
    ledger::LedgerRecord original = Record(kS1, ledger::kOutcomeSucceeded);
    original.BoxId = "aaaa";
    book->Records = {original};
    HeldDialog s(book);
    s.services.Burns->Present = {true, kS1, "11:11:11:11:11:11", "bbbb"};
    s.Import({kS2, kS3});
    s.dialog->OnSerialPicked(0);

    s.view.AnswerYes = false;
    s.Write();
    EXPECT_EQ(s.view.Questions,
              Strings{std::string("串号重复: 与机顶盒 127.0.92.5 (aaaa) 相同, 串号 ") + kS1 +
                      "。改写为新串号?"});
    EXPECT_EQ(book->GivenBack, Strings{kS2});
    EXPECT_EQ(book->Records.size(), 1u);

    s.view.AnswerYes = true;
    s.Write();
    ASSERT_EQ(book->Records.size(), 2u);
    EXPECT_EQ(book->Records.back().Serial, kS2);
    EXPECT_EQ(book->Claims.back(), std::make_pair(std::string(kS2), true));
}

TEST(Overwrite, WithoutALedgerTheWindowBurnsAsBefore) {
    testing::StartedDialog s;
    s.services.Burns->Present = {true, kS1, "11:11:11:11:11:11"};
    s.view.Texts[kIdSerialField] = kS2;
    s.view.Addresses[kIdBoxAddress] = {127, 0, 92, 1};
    s.view.ComboSelection = 0;
    s.dialog->OnWriteSerial();
    ASSERT_TRUE(s.view.PumpUntil([&] { return !s.dialog->WriteRunning(); }));
    EXPECT_TRUE(s.view.Questions.empty());
    EXPECT_EQ(s.view.Messages.back().first, "烧写成功!");
}

}  // namespace
}  // namespace quenlor::ui
