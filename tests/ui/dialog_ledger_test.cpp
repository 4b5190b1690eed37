// The ledger in the window: the imported list's marks and the pool, the reuse question, the
// move to the next unused serial after a success, and a ledger that could not be opened.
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
constexpr const char* kS4 = "44444444444444444444444444444444";

ledger::LedgerRecord Burnt(const char* serial, const char* outcome = ledger::kOutcomeSucceeded) {
    ledger::LedgerRecord r;
    r.Time = "2026-12-01T08:00:00Z";
    r.Bench = "台架二";
    r.Address = "127.0.92.5";
    r.Serial = serial;
    r.Outcome = outcome;
    return r;
}

struct LedgerDialog : testing::StartedDialog {
    explicit LedgerDialog(std::shared_ptr<FakeLedger> book = std::make_shared<FakeLedger>())
        : StartedDialog({}, book), Book(std::move(book)) {}

    void Import(const Strings& lines) {
        services.SerialFiles->Files["/lists/a.txt"] = {lines, ""};
        view.Texts[kIdImportPath] = "/lists/a.txt";
        dialog->OnImportPathConfirmed();
    }
    void Write(const std::string& serial) {
        view.Texts[kIdSerialField] = serial;
        view.Addresses[kIdBoxAddress] = {127, 0, 92, 1};
        dialog->OnWriteSerial();
        ASSERT_TRUE(view.PumpUntil([&] { return !dialog->WriteRunning(); }));
    }

    std::shared_ptr<FakeLedger> Book;
};

TEST(LedgerWindow, ImportMarksEachSerialAndAddsTheListToThePool) {
    auto book = std::make_shared<FakeLedger>();
    book->Records = {Burnt(kS1, ledger::kOutcomeFailed), Burnt(kS1), Burnt(kS2, "failed")};
    LedgerDialog s(book);
    EXPECT_EQ(s.view.Columns[kIdSerialList].back().Title, "状态");
    s.Import({"11111111111111111111111111111111", kS2, kS3, "not a serial"});
    EXPECT_EQ(s.Marks(), (Strings{"已烧写", "失败", "未用", "无效"}));
    EXPECT_EQ(book->Pool, (Strings{kS1, kS2, kS3, "not a serial"}));
    EXPECT_EQ(s.view.Texts[kIdStatusOutcome], "12:34:56 导入 3 个，已在池中 0 个，无效 1 个");
    EXPECT_TRUE(s.view.Messages.empty());

    // Loaded again, with one more line and blanks around a serial: what was there is counted as
    // such, and the invalid line stays marked once the ledger's marks are read again.
    s.services.SerialFiles->Files["/lists/a.txt"] = {
        {kS1, std::string(" ") + kS2 + " ", kS3, "not a serial", kS4}, ""};
    s.dialog->OnReloadSerialList();
    EXPECT_EQ(s.view.Texts[kIdStatusOutcome], "12:34:56 导入 1 个，已在池中 3 个，无效 1 个");
    EXPECT_EQ(s.Marks(), (Strings{"已烧写", "失败", "未用", "无效", "未用"}));
}

// Reading or writing one of them would open and close it in the window's process, which drops
// SQLite's locks on it: refused by name before anything opens it.
TEST(LedgerWindow, TheLedgersOwnFilesAreNeitherReadAsAListNorExportedOnto) {
    auto book = std::make_shared<FakeLedger>();
    book->Own = {"/bench/quenlor-ledger.db", "/bench/quenlor-ledger.db-wal",
                 "/bench/quenlor-ledger.db.spool"};
    LedgerDialog s(book);
    EXPECT_EQ(s.dialog->FilesNotToList(), book->Own);
    for (const std::string& path : book->Own) {
        s.services.SerialFiles->Files[path] = {{kS1}, ""};
        s.dialog->OnSerialListChosen(path);
        EXPECT_EQ(s.view.Messages.back(),
                  std::make_pair("这是烧写记录的文件, 不能作为串号列表或导出文件: " + path,
                                 MessageKind::Stop));
        EXPECT_TRUE(s.view.Rows[kIdSerialList].empty());
        EXPECT_TRUE(book->Pool.empty());
    }
    s.Import({kS1});  // any other file loads
    EXPECT_EQ(book->Pool, (Strings{kS1}));

    s.view.SavePathAnswer = "/bench/quenlor-ledger.db-wal";
    s.dialog->OnExportCsv();
    EXPECT_TRUE(s.services.Desk->Saved.empty());
    EXPECT_EQ(s.view.Messages.back().second, MessageKind::Stop);
}

TEST(LedgerWindow, SuccessMarksTheRowAndMovesToTheNextUnusedSerialBelow) {
    auto book = std::make_shared<FakeLedger>();
    book->Records = {Burnt(kS1), Burnt(kS3)};
    LedgerDialog s(book);
    s.Import({kS1, kS2, kS3, kS4});

    s.Write("22222222222222222222222222222222");
    EXPECT_EQ(s.Marks(), (Strings{"已烧写", "已烧写", "已烧写", "未用"}));
    EXPECT_EQ(s.view.Texts[kIdSerialField], kS4);  // kS3 below is burnt already
    EXPECT_EQ(s.view.SelectedRow[kIdSerialList], 3);
    EXPECT_EQ(s.view.Messages.back().first, "烧写成功!");
    ASSERT_EQ(book->Records.size(), 3u);
    EXPECT_FALSE(book->Records.back().Reuse);

    // A failure marks its row and stays on it; the last row has nothing below it.
    s.services.Burns->Answer = {WriteOutcome::Failed, "烧写失败!", "", {}};
    s.Write(kS4);
    EXPECT_EQ(s.Marks().back(), "失败");
    EXPECT_EQ(s.view.Texts[kIdSerialField], kS4);
    s.services.Burns->Answer = {WriteOutcome::Succeeded, "烧写成功!", "", {}};
    s.Write(kS4);
    EXPECT_EQ(s.Marks().back(), "已烧写");
    EXPECT_EQ(s.view.Texts[kIdSerialField], kS4);
}

TEST(LedgerWindow, ASerialBurntBeforeIsBurntAgainOnlyAfterYes) {
    auto book = std::make_shared<FakeLedger>();
    book->Records = {Burnt(kS1)};
    LedgerDialog s(book);

    s.view.AnswerYes = false;
    s.view.Texts[kIdSerialField] = "11111111111111111111111111111111";
    s.view.Addresses[kIdBoxAddress] = {127, 0, 92, 1};
    s.dialog->OnWriteSerial();
    EXPECT_FALSE(s.dialog->WriteRunning());
    EXPECT_EQ(s.view.Questions,
              Strings{std::string("串号 ") + kS1 +
                      " 已于 local 2026-12-01T08:00:00Z 烧写到 127.0.92.5 (台架二)。仍要烧写?"});
    EXPECT_TRUE(s.services.Burns->Requests().empty());
    EXPECT_EQ(book->Records.size(), 1u);
    // Stored at the press, though the write was refused.
    const Strings writes = s.services.Settings->Writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2], "CurrentIP=127.0.92.1");
    EXPECT_EQ(writes.back().rfind("CurrentModel=", 0), 0u) << writes.back();

    s.view.AnswerYes = true;
    s.Write(kS1);
    EXPECT_EQ(s.services.Burns->Requests().size(), 1u);
    ASSERT_EQ(book->Records.size(), 2u);
    EXPECT_TRUE(book->Records.back().Reuse);

    s.Write(kS2);  // never burnt: no question
    EXPECT_EQ(s.view.Questions.size(), 2u);
}

TEST(LedgerWindow, APasswordInTheLedgerLocationIsWarnedAboutOnceAndTheLedgerStillWorks) {
    auto book = std::make_shared<FakeLedger>();
    book->Password = true;
    LedgerDialog s(book);
    ASSERT_EQ(s.view.Messages.size(), 1u);
    EXPECT_EQ(s.view.Messages[0].first, kMsgLedgerPasswordInLocation);
    EXPECT_EQ(s.view.Messages[0].second, MessageKind::Warning);
    s.Import({kS1});
    EXPECT_EQ(book->Pool, (Strings{kS1}));
}

// A server whose certificate nobody checks is said on the status line at every start, with no
// box to close; the ledger works.
TEST(LedgerWindow, AnUncheckedServerIsSaidOnTheStatusLine) {
    auto book = std::make_shared<FakeLedger>();
    book->Unverified = true;
    LedgerDialog s(book);
    EXPECT_TRUE(s.view.Messages.empty());
    EXPECT_EQ(s.view.GetText(kIdStatusOutcome), kMsgLedgerTlsUnchecked);
    s.Import({kS1});
    EXPECT_EQ(book->Pool, (Strings{kS1}));
}

TEST(LedgerWindow, UnavailableLedgerIsSaidOnceAndEveryResultSaysItWasNotRecorded) {
    auto book = std::make_shared<FakeLedger>();
    book->Error = "ledger postgresql://db/q: connection refused";
    book->Records = {Burnt(kS1)};
    LedgerDialog s(book);
    ASSERT_EQ(s.view.Messages.size(), 1u);
    EXPECT_EQ(s.view.Messages[0].first, std::string(kMsgLedgerUnavailable) +
                                            "\nledger postgresql://db/q: connection refused");

    s.Import({kS1, kS2});
    EXPECT_EQ(s.Marks(), (Strings{"", ""}));
    EXPECT_TRUE(book->Pool.empty());
    s.Write(kS1);  // no reuse question without a ledger to ask
    EXPECT_TRUE(s.view.Questions.empty());
    EXPECT_EQ(s.view.Messages.back().first, std::string("烧写成功!\n") + kMsgNotRecorded);
    // Still the list moves on; this session's burn is marked.
    EXPECT_EQ(s.Marks(), (Strings{"已烧写", ""}));
    EXPECT_EQ(s.view.Texts[kIdSerialField], kS2);
    s.services.Burns->Answer = {WriteOutcome::Failed, "烧写失败!", "adb: device offline", {}};
    s.Write(kS2);
    EXPECT_EQ(s.view.Messages.back().first,
              std::string("烧写失败!\nadb: device offline\n") + kMsgNotRecorded);
    EXPECT_EQ(s.view.Messages.size(), 3u);
    EXPECT_EQ(book->Records.size(), 1u);
}

TEST(LedgerWindow, ARecordThatFailsIsSaidInTheResult) {
    auto book = std::make_shared<FakeLedger>();
    book->FailRecords = true;
    LedgerDialog s(book);
    s.Write(kS1);
    EXPECT_EQ(s.view.Messages.back().first, std::string("烧写成功!\n") + kMsgNotRecorded);
}

}  // namespace
}  // namespace quenlor::ui
