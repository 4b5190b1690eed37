// The device pick from the result list, the serial list's import and pick, and the address
// texts they parse.
#include <gtest/gtest.h>

#include "started_dialog.h"
#include "ui/address_text.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {
namespace {

using Strings = std::vector<std::string>;

struct Started : testing::StartedDialog {
    Started() { view.Log.clear(); }
};

TEST(DevicePick, SelectsTheModelFillsTheAddressAndReadiesTheSerial) {
    struct Case {
        const char* name;
        Strings row;
        int selection;  // after the pick; 3 was selected before
        Strings log;
    };
    const Case cases[] = {
        {"recognised",
         {"1", "127.0.90.21", "5555", "EC6108V9", "B", "M"},
         12,
         {"combo:12", "address:1021", "text:1016=", "focus:1016"}},
        {"unrecognised: no model selected, then the message",
         {"1", "127.0.90.22", "5888", "unknown", "B", "M"},
         -1,
         {"combo:-1", "message:设备未识别,请手动选择设备型号!", "address:1021",
          "text:1016=", "focus:1016"}},
        {"rule on the model text",
         {"1", "127.0.90.23", "30016", "MG100-U5_HN", "", "MG100-U-M1_HN"},
         14,
         {"combo:14", "address:1021", "text:1016=", "focus:1016"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Started s;
        s.view.ComboSelection = 3;
        s.view.Texts[kIdSerialField] = "OLD";
        s.view.Rows[kIdResultList] = {{"1", "127.0.90.99", "5555", "", "", ""}, c.row};
        s.dialog->OnResultListDblClk(1);
        EXPECT_EQ(s.view.ComboSelection, c.selection);
        EXPECT_EQ(FormatAddress(s.view.Addresses[kIdBoxAddress]), c.row[1]);
        EXPECT_EQ(s.view.Texts[kIdSerialField], "");
        EXPECT_EQ(s.view.Log, c.log);
        EXPECT_EQ(s.services.Settings->Writes().size(), 1u);  // the start's MultiIP only
    }
}

TEST(DevicePick, ADoubleClickOffTheRowsChangesNothing) {
    Started s;
    s.view.Rows[kIdResultList] = {{"1", "127.0.90.21", "5555", "EC6108V9", "", ""}};
    s.view.Rows[kIdSerialList] = {{"1", "AB"}};
    s.dialog->OnResultListDblClk(-1);
    s.dialog->OnResultListDblClk(1);
    s.dialog->OnSerialListDblClk(-1);
    s.dialog->OnSerialListDblClk(1);
    EXPECT_TRUE(s.view.Log.empty());
}

TEST(SerialImport, ListsNonEmptyLinesNumberedWithoutGaps) {
    Started s;
    s.view.Rows[kIdSerialList] = {{"1", "previous"}};
    s.services.SerialFiles->Files["/lists/a.txt"] = {{"A", "", " B "}, ""};
    s.view.Texts[kIdImportPath] = "/lists/a.txt";
    s.dialog->OnImportPathChanged();
    EXPECT_EQ(s.view.Rows[kIdSerialList], (std::vector<Strings>{{"1", "A"}, {"2", " B "}}));
    EXPECT_TRUE(s.view.Messages.empty());
}

TEST(SerialImport, AFileErrorKeepsTheRowsReadAndShowsAStopBox) {
    Started s;
    s.services.SerialFiles->Files["/lists/broken.txt"] = {{"A"},
                                                          "读取文件 /lists/broken.txt 时出错"};
    for (const char* path : {"/lists/missing.txt", "/lists/broken.txt"}) {
        s.view.Rows[kIdSerialList] = {{"1", "previous"}};
        s.view.Texts[kIdImportPath] = path;
        s.dialog->OnImportPathChanged();
    }
    ASSERT_EQ(s.view.Messages.size(), 2u);
    EXPECT_NE(s.view.Messages[0].first.find("/lists/missing.txt"), std::string::npos);
    EXPECT_EQ(s.view.Messages[0].second, MessageKind::Stop);
    EXPECT_EQ(s.view.Rows[kIdSerialList], (std::vector<Strings>{{"1", "A"}}));
}

TEST(SerialImport, ADoubleClickPutsTheWholeLineIntoTheSerialField) {
    Started s;
    const std::string line40 = "0123456789abcdef0123456789abcdef01234567";
    s.view.Rows[kIdSerialList] = {{"1", "A"}, {"2", line40}};
    s.view.Focus = kIdSerialList;
    s.dialog->OnSerialListDblClk(1);
    EXPECT_EQ(s.view.Texts[kIdSerialField], line40);
    EXPECT_EQ(s.view.Focus, kIdSerialList);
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
    EXPECT_EQ(NumbersToAddress({127, 0, 90, 1}), 0x7F005A01u);
}

}  // namespace
}  // namespace quenlor::ui
