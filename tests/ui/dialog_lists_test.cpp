// The device pick from the result list, the serial list's import and pick, and the address
// texts they parse.
#include <gtest/gtest.h>

#include "started_dialog.h"
#include "ui/address_text.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {
namespace {

using Strings = std::vector<std::string>;

struct ListsDialog : testing::StartedDialog {
    // The base class has already run the start, whose view calls would otherwise stand in front of
    // the entries a test compares.
    ListsDialog() { view.Log.clear(); }
    // The log without the status bar's and the counter's texts, which follow every change.
    Strings FormLog() const {
        Strings log;
        for (const auto& entry : view.Log) {
            // rfind with position 0 matches at the beginning only, so this drops entries by
            // prefix: "text:1016=" stays, as do combo, address, message and focus entries.
            if (entry.rfind("text:200", 0) != 0) {
                log.push_back(entry);
            }
        }
        return log;
    }
};

TEST(DevicePick, SelectsTheModelFillsTheAddressAndReadiesTheSerial) {
    struct Case {
        const char* name;
        Strings row;
        int selection;  // after the pick; 3 was selected before
        Strings log;
    };
    // The logs fix the order of the steps, not just the end state: the model is selected first,
    // then the address filled, the serial field cleared and the focus set. For an unknown device
    // the message comes before the address, yet the address is still filled and the serial still
    // cleared. The focus then goes to 1013 instead of the serial field, 1016.
    const Case cases[] = {
        {"recognised",
         {"1", "127.0.90.21", "5555", "EC6108V9", "B", "M"},
         12,
         {"combo:12", "address:1021", "text:1016=", "focus:1016"}},
        {"unrecognised: no model selected, then the message",
         {"1", "127.0.90.22", "5888", "unknown", "B", "M"},
         -1,
         {"combo:-1", "message:设备未识别,请手动选择设备型号!", "address:1021",
          "text:1016=", "focus:1013"}},
        {"rule on the model text",
         {"1", "127.0.90.23", "30016", "MG100-U5_HN", "", "MG100-U-M1_HN"},
         14,
         {"combo:14", "address:1021", "text:1016=", "focus:1016"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListsDialog s;
        // A selection of 3 matches none of the expected results, so -1 in the unrecognised case
        // shows that the old model was dropped and could not be burnt by mistake.
        s.view.ComboSelection = 3;
        s.view.Texts[kIdSerialField] = "OLD";
        // The picked row is second, behind one with another address, so taking the first row
        // instead of the given index would fail.
        s.ListRows({{"1", "127.0.90.99", "5555", "", "", ""}, c.row});
        s.dialog->OnResultPicked(1);
        EXPECT_EQ(s.view.ComboSelection, c.selection);
        EXPECT_EQ(FormatAddress(s.view.Addresses[kIdBoxAddress]), c.row[1]);
        EXPECT_EQ(s.view.Texts[kIdSerialField], "");
        EXPECT_EQ(s.FormLog(), c.log);
        EXPECT_EQ(s.services.Settings->Writes().size(), 1u);  // the start's MultiIP only
        EXPECT_EQ(s.view.Texts[kIdSerialCounter], "0/32");
    }
}

// Each list has one row, so -1 lies before it and 1 is one past the end. The raw log is checked
// instead of FormLog, so not even a status text may be written.
TEST(DevicePick, ADoubleClickOffTheRowsChangesNothing) {
    ListsDialog s;
    s.ListRows({{"1", "127.0.90.21", "5555", "EC6108V9", "", ""}});
    s.view.Rows[kIdSerialList] = {{"1", "AB"}};
    s.dialog->OnResultPicked(-1);
    s.dialog->OnResultPicked(1);
    s.dialog->OnSerialPicked(-1);
    s.dialog->OnSerialPicked(1);
    EXPECT_TRUE(s.view.Log.empty());
}

TEST(SerialImport, ListsNonEmptyLinesNumberedWithoutGaps) {
    ListsDialog s;
    s.view.Rows[kIdSerialList] = {{"1", "previous"}};
    // Between the blank and the tab are 32 hex digits in mixed case. The line counts as valid, yet
    // the row keeps it exactly as read, blanks included.
    const std::string serial = " 0123456789abcdef0123456789ABCDEF\t";
    s.services.SerialFiles->Files["/lists/a.txt"] = {{"A", "", serial}, ""};
    s.view.Texts[kIdImportPath] = "/lists/a.txt";
    s.dialog->OnImportPathConfirmed();
    // A line that is no serial is marked, not left to look unused; blanks around one are not
    // part of it.
    EXPECT_EQ(s.view.Rows[kIdSerialList],
              (std::vector<Strings>{{"1", "A", "无效"}, {"2", serial}}));
    EXPECT_TRUE(s.view.Messages.empty());
    EXPECT_EQ(s.services.Settings->Writes().back(), "SerialList=/lists/a.txt");
    EXPECT_EQ(s.view.Log.end()[-2], "fit:1014");
    EXPECT_EQ(s.view.Texts[kIdStatusOutcome], "12:34:56 列表有效 1 个，无效 1 个（未加入串号池）");
}

// The first path is not in the fake's files and the second delivers one line together with an
// error. The broken file comes last because the checks on rows and status below look at what it
// left: its own line "A" in place of the previous row, and the error on the status line as well as
// in the box.
TEST(SerialImport, AFileErrorKeepsTheRowsReadAndShowsAStopBox) {
    ListsDialog s;
    s.services.SerialFiles->Files["/lists/broken.txt"] = {{"A"},
                                                          "读取文件 /lists/broken.txt 时出错"};
    for (const char* path : {"/lists/missing.txt", "/lists/broken.txt"}) {
        s.view.Rows[kIdSerialList] = {{"1", "previous"}};
        s.view.Texts[kIdImportPath] = path;
        s.dialog->OnImportPathConfirmed();
    }
    ASSERT_EQ(s.view.Messages.size(), 2u);
    EXPECT_NE(s.view.Messages[0].first.find("/lists/missing.txt"), std::string::npos);
    EXPECT_EQ(s.view.Messages[0].second, MessageKind::Stop);
    EXPECT_EQ(s.view.Rows[kIdSerialList], (std::vector<Strings>{{"1", "A", "无效"}}));
    EXPECT_EQ(s.view.Texts[kIdStatusOutcome], "12:34:56 读取文件 /lists/broken.txt 时出错");
    EXPECT_EQ(s.services.Settings->Writes().size(), 1u);  // a list that failed is not kept
}

TEST(SerialImport, LoadsOnConfirmOnlyOnceAndOnChoiceOrReloadAlways) {
    ListsDialog s;
    s.services.SerialFiles->Files["/lists/a.txt"] = {{"A"}, ""};
    auto& files = s.services.SerialFiles->Files;
    // Leaving the field again without a change reads nothing and shows no second error.
    s.view.Texts[kIdImportPath] = "/";
    // "/" is not among the fake's files, so the first confirm fails with a box. The second finds
    // the same path as before and does nothing.
    s.dialog->OnImportPathConfirmed();
    s.dialog->OnImportPathConfirmed();
    EXPECT_EQ(s.view.Messages.size(), 1u);

    s.dialog->OnSerialListChosen("/lists/a.txt");
    EXPECT_EQ(s.view.Texts[kIdImportPath], "/lists/a.txt");
    EXPECT_EQ(s.view.Rows[kIdSerialList].size(), 1u);
    // The file grows from one line to two under an unchanged path. Confirming that path keeps the
    // one row, because choosing the list already counted as loading it, while a reload reads the
    // file again.
    files["/lists/a.txt"] = {{"A", "B"}, ""};
    s.dialog->OnImportPathConfirmed();
    EXPECT_EQ(s.view.Rows[kIdSerialList].size(), 1u);
    s.dialog->OnReloadSerialList();
    EXPECT_EQ(s.view.Rows[kIdSerialList].size(), 2u);
    s.dialog->OnSerialListChosen("/lists/a.txt");
    EXPECT_EQ(s.view.Rows[kIdSerialList].size(), 2u);

    // An emptied field puts the list away and forgets it.
    s.view.Texts[kIdImportPath] = "";
    s.dialog->OnImportPathConfirmed();
    EXPECT_TRUE(s.view.Rows[kIdSerialList].empty());
    EXPECT_EQ(s.services.Settings->Writes().back(), "SerialList=");
    EXPECT_EQ(s.view.Messages.size(), 1u);
}

TEST(SerialImport, TheStoredListIsLoadedAtStartWithoutABox) {
    Settings stored;
    stored.SerialList = "/lists/a.txt";
    // A stored list that has gone missing is reported on the status line, with its path still in
    // the field. A start must not be held up by a box the operator has to close.
    testing::StartedDialog missing(stored);
    EXPECT_EQ(missing.view.Texts[kIdImportPath], "/lists/a.txt");
    EXPECT_TRUE(missing.view.Messages.empty());
    EXPECT_NE(missing.view.Texts[kIdStatusOutcome].find("/lists/a.txt"), std::string::npos);

    testing::FakeDialogView view;
    testing::FakeServices services;
    // Wired by hand because StartedDialog runs the start in its constructor, which would be too
    // early: the settings and the file must be in place before OnInitDialog loads the list.
    services.Settings->Stored = stored;
    services.SerialFiles->Files["/lists/a.txt"] = {{"A", "B"}, ""};
    CQuenlorDlg dialog(view, services.Wire());
    dialog.OnInitDialog();
    EXPECT_EQ(view.Rows[kIdSerialList],
              (std::vector<Strings>{{"1", "A", "无效"}, {"2", "B", "无效"}}));
    EXPECT_TRUE(view.Messages.empty());
    EXPECT_EQ(services.Settings->Writes(), (Strings{"MultiIP=1"}));  // nothing else at start
}

TEST(SerialImport, ADoubleClickPutsTheWholeLineIntoTheSerialField) {
    ListsDialog s;
    // Forty characters, eight more than a serial has. The pick does not cut the line, so the
    // counter shows 40/32 and the operator can see that it is too long.
    const std::string line40 = "0123456789abcdef0123456789abcdef01234567";
    s.services.SerialFiles->Files["/lists/a.txt"] = {{"A", line40}, ""};
    s.dialog->OnSerialListChosen("/lists/a.txt");
    s.view.Focus = kIdSerialList;
    s.dialog->OnSerialPicked(1);
    EXPECT_EQ(s.view.Texts[kIdSerialField], line40);
    EXPECT_EQ(s.view.Texts[kIdSerialCounter], "40/32");
    EXPECT_EQ(s.view.Focus, kIdSerialField);  // Enter burns the picked serial
}

TEST(ListMenu, CopiesSelectedRowsAndExportsTheScanAsCsv) {
    ListsDialog s;
    // The rows stand in the order 2, 1, and both copy and export keep the order of the list
    // instead of sorting by number. "B,2" has a comma to force quoting in the CSV.
    s.ListRows({{"2", "127.0.90.22", "5888", "HG680V", "B,2", "M"},
                {"1", "127.0.90.21", "5555", "EC6108V9", "B1", "M1"}});
    s.services.SerialFiles->Files["/lists/a.txt"] = {{"AB", "CD"}, ""};
    s.dialog->OnSerialListChosen("/lists/a.txt");
    s.view.Selected[kIdResultList] = {0, 1};
    s.dialog->OnCopyRows(kIdResultList);
    EXPECT_EQ(s.view.Clipboard,
              "2\t127.0.90.22\t5888\tHG680V\tB,2\tM\t\n1\t127.0.90.21\t5555\tEC6108V9\tB1\tM1\t\n");
    s.view.Selected[kIdSerialList] = {1};
    s.dialog->OnCopyRows(kIdSerialList);
    // "CD" is no serial, so its row also carries a mark, but the copy has just the number and the
    // line.
    EXPECT_EQ(s.view.Clipboard, "2\tCD\n");
    s.view.Selected[kIdSerialList] = {};
    s.dialog->OnCopyRows(kIdSerialList);  // nothing selected: the clipboard stays
    EXPECT_EQ(s.view.Clipboard, "2\tCD\n");

    s.dialog->OnExportCsv();  // cancelled
    EXPECT_TRUE(s.services.Desk->Saved.empty());
    s.view.SavePathAnswer = "/out/scan.csv";
    s.dialog->OnExportCsv();
    EXPECT_EQ(s.services.Desk->Saved["/out/scan.csv"],
              "\xEF\xBB\xBF"
              "序号,IP地址,端口号,Equipment,BuildID,Model,box_id\n"
              "2,\"=\"\"127.0.90.22\"\"\",5888,HG680V,\"B,2\",M,\n"
              "1,\"=\"\"127.0.90.21\"\"\",5555,EC6108V9,B1,M1,\n");
    EXPECT_EQ(s.view.Texts[kIdStatusOutcome], "12:34:56 已导出 2 行：/out/scan.csv");
    EXPECT_TRUE(s.view.Messages.empty());

    s.services.Desk->SaveError = "无法写入文件 /out/scan.csv: 权限不够";
    s.dialog->OnExportCsv();
    ASSERT_EQ(s.view.Messages.size(), 1u);
    EXPECT_EQ(s.view.Messages[0], std::make_pair(s.services.Desk->SaveError, MessageKind::Stop));
}

TEST(AddressText, ReadsAsInetAddrDoes) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"192.168.0.100", 0xC0A80064u},
        {"127.1", 0x7F000001u},
        {"10.1.2", 0x0A010002u},
        {"0x7f.0.0.010", 0x7F000008u},
        {"1.2.3.4 trailing", 0x01020304u},
        {"255.255.255.255", kAddressNone},
        {"", kAddressNone},
        {"1.2.3.256", kAddressNone},
        {"1.2.3.4.5", kAddressNone},
        {"1..2", kAddressNone},
        {"08.1.1.1", kAddressNone},
        {"a.b.c.d", kAddressNone},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseAddressText(text), value);
    }
    EXPECT_EQ(FormatAddress(AddressToNumbers(0xC0A80064u)), "192.168.0.100");
    // The first number goes into the highest byte: 127 is 0x7F, 90 is 0x5A.
    EXPECT_EQ(NumbersToAddress({127, 0, 90, 1}), 0x7F005A01u);
}

}  // namespace
}  // namespace quenlor::ui
