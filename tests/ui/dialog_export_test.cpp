// The window's 导出 as a workbook, through the controller, read back by a spreadsheet reader
// from Debian (python3-openpyxl): every serial, MAC, address and box id comes back as the text
// it was, under the window's own titles and words, the time a date in local time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "cli_process.h"
#include "fake_board_view.h"
#include "started_dialog.h"
#include "temp_folder.h"
#include "workbook_cells.h"

namespace quenlor::ui {
namespace {

// The serials a CSV opened in a spreadsheet loses: a 32-digit number, one read as 0E012, and
// one of letters.
const std::vector<std::string> kSerials = {"12345678901234567890123456789012",
                                           "0000000000000000000000000000E012",
                                           "ABCDEF0123456789ABCDEF0123456789"};
const std::vector<std::string> kMacs = {"23:45:67:89:01:2C", "00:00:00:00:E0:12",
                                        "AB:CD:EF:01:23:45"};
const std::vector<std::string> kBoxIds = {"1234567890123456", "00000000000e0012", ""};

// Eight hours east of UTC while it lives: the time cells are local time.
struct EastOfUtc {
    EastOfUtc() {
        if (const char* tz = std::getenv("TZ")) {
            saved = tz;
        }
        ::setenv("TZ", "CST-8", 1);
        ::tzset();
    }
    ~EastOfUtc() {
        if (saved.empty()) {
            ::unsetenv("TZ");
        } else {
            ::setenv("TZ", saved.c_str(), 1);
        }
        ::tzset();
    }
    std::string saved;
};

bool Logged(const testing::FakeDialogView& view, const std::string& line) {
    return std::find(view.Log.begin(), view.Log.end(), line) != view.Log.end();
}

std::string ReadBack(const std::filesystem::path& book) {
    return test::WorkbookCells(book);
}

TEST(WindowWorkbook, TheLedgerPagesExportGivesBackEverySerialMacAndBoxIdAsText) {
    const EastOfUtc east;
    const test::TempFolder folder;
    auto book = std::make_shared<testing::FakeLedger>();
    for (std::size_t i = 0; i < kSerials.size(); ++i) {
        ledger::LedgerRecord r;
        r.Time = "2026-12-17T23:47:3" + std::to_string(i) + "Z";
        r.Bench = "=HYPERLINK(\"x\")";  // stays text, runs nothing
        r.Operator = "王工";
        r.Address = "127.0.0.10";
        r.Port = 5555;
        r.Model = "EC6108V9";
        r.Serial = kSerials[i];
        r.Mac = kMacs[i];
        r.Outcome = ledger::kOutcomeSucceeded;
        r.Verification = "verified";
        r.BoxId = kBoxIds[i];
        book->Records.push_back(r);
    }
    testing::StartedDialog s({}, book);
    testing::FakeBoardView board;
    s.dialog->AttachBoard(&board);
    s.dialog->OnLedgerFilter({false, OutcomeFilter::All, ""});
    s.view.SavePathAnswer = (folder.Path() / "记录.xlsx").string();
    s.dialog->OnLedgerExport();
    EXPECT_TRUE(Logged(s.view, "save:烧写记录.xlsx")) << "a workbook suggested first";
    ASSERT_TRUE(s.view.Messages.empty()) << s.view.Messages.front().first;
    EXPECT_TRUE(s.services.Desk->Saved.empty()) << "no CSV beside the workbook";

    std::string expected =
        "烧写记录 A2 A1:L4\n"
        "str:时间|str:工位|str:操作员|str:地址|str:型号|str:串号|str:MAC|str:结果|str:校验|"
        "str:原因|str:原串号|str:机顶盒ID\n";
    for (std::size_t i = kSerials.size(); i-- > 0;) {  // newest first, as the page shows them
        expected +=
            "datetime:2026-12-18T07:47:3" + std::to_string(i) +
            "|str:=HYPERLINK(\"x\")|str:王工|str:127.0.0.10:5555|str:EC6108V9|str:" + kSerials[i] +
            "|str:" + kMacs[i] + "|str:成功|str:已校验|NoneType:|NoneType:|" +
            (kBoxIds[i].empty() ? "NoneType:" : "str:" + kBoxIds[i]) + "\n";
    }
    EXPECT_EQ(ReadBack(folder.Path() / "记录.xlsx"), expected);

    // CSV when the operator names it so.
    s.view.SavePathAnswer = (folder.Path() / "记录.CSV").string();
    s.dialog->OnLedgerExport();
    EXPECT_EQ(s.services.Desk->Saved.count(s.view.SavePathAnswer), 1u);
}

TEST(WindowWorkbook, TheScanListsExportKeepsAddressesAndBoxIdsAsTextUnderItsTitles) {
    const test::TempFolder folder;
    testing::StartedDialog s;
    s.ListRows({{"1", "127.0.0.10", "5555", "EC6108V9", "B1", "M1", kBoxIds[0]},
                {"2", "10.1.2.3", "5888", "HG680V", "B2", "M2", kBoxIds[1]}});
    s.view.SavePathAnswer = (folder.Path() / "scan.XLSX").string();
    s.dialog->OnExportCsv();
    EXPECT_TRUE(Logged(s.view, "save:扫描结果.xlsx"));
    ASSERT_TRUE(s.view.Messages.empty()) << s.view.Messages.front().first;
    EXPECT_EQ(ReadBack(folder.Path() / "scan.XLSX"),
              "扫描结果 A2 A1:G3\n"
              "str:序号|str:IP地址|str:端口号|str:Equipment|str:BuildID|str:Model|str:box_id\n"
              "int:1|str:127.0.0.10|int:5555|str:EC6108V9|str:B1|str:M1|str:" +
                  kBoxIds[0] +
                  "\n"
                  "int:2|str:10.1.2.3|int:5888|str:HG680V|str:B2|str:M2|str:" +
                  kBoxIds[1] + "\n");

    // Never onto the ledger's own files, whatever the name ends in.
    auto book = std::make_shared<testing::FakeLedger>();
    book->Own = {(folder.Path() / "quenlor-ledger.xlsx").string()};
    testing::StartedDialog guarded({}, book);
    guarded.ListRows({{"1", "127.0.0.10", "5555", "EC6108V9", "B1", "M1"}});
    guarded.view.SavePathAnswer = book->Own[0];
    guarded.dialog->OnExportCsv();
    ASSERT_EQ(guarded.view.Messages.size(), 1u);
    EXPECT_NE(guarded.view.Messages[0].first.find("不能作为串号列表或导出文件"), std::string::npos)
        << guarded.view.Messages[0].first;
    EXPECT_FALSE(std::filesystem::exists(book->Own[0]));
}

}  // namespace
}  // namespace quenlor::ui
