// The ledger exported as an .xlsx workbook and read back by a spreadsheet reader from Debian
// (python3-openpyxl): every serial, MAC, address and box id comes back as the text it was,
// where a CSV opened in a spreadsheet loses 32-digit serials and reads …E012 as a number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_process.h"
#include "ledger/ledger.h"
#include "temp_folder.h"
#include "workbook_cells.h"

namespace quenlor::test {
namespace {

using ledger::LedgerRecord;

LedgerRecord Burnt(const std::string& serial, const std::string& mac, const std::string& boxId) {
    LedgerRecord record;
    record.Time = "2026-12-17T23:47:30Z";
    record.Bench = "=HYPERLINK(\"x\")";  // stays text, runs nothing
    record.Address = "127.0.0.10";
    record.Port = 5555;
    record.Model = "EC6108V9";
    record.Recipe = 1;
    record.Serial = serial;
    record.Mac = mac;
    record.Outcome = "succeeded";
    record.Verification = "verified";
    record.Operator = "王工";
    record.BoxId = boxId;
    return record;
}

TEST(LedgerExport, AWorkbookGivesBackEverySerialMacAndAddressAsText) {
    const TempFolder folder;
    const std::string db = (folder.Path() / "quenlor-ledger.db").string();
    {
        const auto book = ledger::OpenLedger(db);
        book->AddRecords({
            {Burnt("12345678901234567890123456789012", "23:45:67:89:01:2C", "1234567890123456")},
            {Burnt("0000000000000000000000000000E012", "00:00:00:00:E0:12", "00000000000e0012")},
            {Burnt("ABCDEF0123456789ABCDEF0123456789", "AB:CD:EF:01:23:45", "")},
        });
    }
    // Eight hours east of UTC: the time cell is local time.
    ::setenv("TZ", "CST-8", 1);
    const CliResult exported = RunCli(
        {"ledger", "--format", "xlsx", "--output", "out.xlsx", "--ledger", db}, folder.Path());
    ASSERT_EQ(exported.ExitCode, 0) << exported.Err;
    const std::string cells = WorkbookCells(folder.Path() / "out.xlsx");
    const std::string head =
        "ledger A2 A1:P4\n"
        "str:time|str:bench|str:address|str:port|str:model|str:recipe|str:serial|str:mac|"
        "str:outcome|str:verification|str:detail|str:reuse|str:operator|str:previous_serial|"
        "str:previous_mac|str:box_id\n";
    const auto row = [](const std::string& serial, const std::string& mac,
                        const std::string& boxId) {
        return "datetime:2026-12-18T07:47:30|str:=HYPERLINK(\"x\")|str:127.0.0.10|int:5555|"
               "str:EC6108V9|int:1|str:" +
               serial + "|str:" + mac +
               "|str:succeeded|str:verified|NoneType:|str:no|str:王工|NoneType:|NoneType:|" +
               (boxId.empty() ? "NoneType:" : "str:" + boxId) + "\n";
    };
    EXPECT_EQ(cells,
              head +
                  row("12345678901234567890123456789012", "23:45:67:89:01:2C", "1234567890123456") +
                  row("0000000000000000000000000000E012", "00:00:00:00:E0:12", "00000000000e0012") +
                  row("ABCDEF0123456789ABCDEF0123456789", "AB:CD:EF:01:23:45", ""));
}

TEST(LedgerExport, TheLedgerItselfIsNoPlaceForAnExport) {
    const TempFolder folder;
    const CliResult made = RunCli({"pool", "--create"}, folder.Path());
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    for (const std::string target : {"quenlor-ledger.db", "quenlor-ledger.db-wal"}) {
        SCOPED_TRACE(target);
        const CliResult r =
            RunCli({"ledger", "--format", "xlsx", "--output", target}, folder.Path());
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_NE(r.Err.find("不能作为串号列表或导出文件"), std::string::npos) << r.Err;
    }
    EXPECT_EQ(RunCli({"pool"}, folder.Path()).ExitCode, 0);
}

}  // namespace
}  // namespace quenlor::test
