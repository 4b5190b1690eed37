// The dialog's start, mode switch, check boxes and reset, against a fake view.
#include <gtest/gtest.h>

#include "burn/model_table.h"
#include "started_dialog.h"

namespace quenlor::ui {
namespace {

using Strings = std::vector<std::string>;

using Started = testing::StartedDialog;

// Nothing is passed to Started, so the dialog comes up on default settings. Started has already
// run the start when its constructor returns, which is why the checks can follow at once.
TEST(DialogInit, FirstStartShowsDefaultsAndWritesOnlyMultiIp) {
    Started s;
    EXPECT_TRUE(s.view.Checked[kIdMultiIp]);
    EXPECT_FALSE(s.view.Checked[kIdSingleIp]);
    EXPECT_FALSE(s.view.Checked[kIdSwitchMode]);
    // at() throws for a control whose visibility was not set during the start, where operator[]
    // would insert false and hide the difference between hidden and untouched.
    EXPECT_TRUE(s.view.Visible.at(kIdStartAddress));
    EXPECT_TRUE(s.view.Visible.at(kIdEndAddress));
    EXPECT_EQ(s.view.Addresses[kIdStartAddress], (AddressNumbers{192, 168, 0, 100}));
    EXPECT_EQ(s.view.Addresses[kIdEndAddress], (AddressNumbers{192, 168, 0, 110}));
    EXPECT_EQ(s.view.Addresses[kIdBoxAddress], (AddressNumbers{192, 168, 0, 100}));
    EXPECT_EQ(s.view.Texts[kIdTimeOut], "200");
    EXPECT_EQ(s.view.Texts[kIdSerialField], "");
    EXPECT_FALSE(s.view.Checked[kIdRebootCheck]);
    EXPECT_FALSE(s.view.Checked[kIdStbOnlyCheck]);
    EXPECT_EQ(s.view.Bar.Position, 0);
    // The whole list is compared, so this also shows that the addresses, the time-out and the
    // check boxes are put into the controls without being stored back. Selecting the mode is what
    // causes the one write.
    EXPECT_EQ(s.services.Settings->Writes(), Strings{"MultiIP=1"});
    EXPECT_TRUE(s.view.Messages.empty());

    // ASSERT rather than EXPECT, because the loop below indexes ComboItems by table position. The
    // order matters as much as the count: a selection is a row of ModelTable.
    ASSERT_EQ(s.view.ComboItems.size(), static_cast<std::size_t>(kModelCount));
    for (std::size_t i = 0; i < ModelTable.size(); ++i) {
        EXPECT_EQ(s.view.ComboItems[i], ModelTable[i].Name);
    }
    EXPECT_EQ(s.view.ComboSelection, 0);

    const auto& results = s.view.Columns[kIdResultList];
    // The indexes below need the size to hold. Checking titles through kResultStateColumn and
    // kColumnBoxId ties those constants to the real column order, so moving a column without them
    // fails here.
    ASSERT_EQ(results.size(), 8u);
    EXPECT_EQ(results[1].Title, "IP地址");
    EXPECT_EQ(results[2].WidthPx, 52);
    EXPECT_EQ(results[kResultStateColumn].Title, "状态");
    EXPECT_EQ(results[kColumnBoxId].Title, "盒子标识");
    const auto& serials = s.view.Columns[kIdSerialList];
    ASSERT_EQ(serials.size(), 3u);
    EXPECT_EQ(serials[1].Title, "串号");
    EXPECT_EQ(serials[1].WidthPx, 292);
    EXPECT_EQ(serials[2].Title, "状态");
}

struct StoredCase {
    const char* name;
    Settings stored;
    bool single, multi, swtch;
    const char* startVisible;  // "y", "n" or "-" (never set)
    const char* endVisible;
    Strings writes;
    int comboSelection;
};

TEST(DialogInit, StoredSettingsAreApplied) {
    // Each case starts from default settings and changes one member, so what differs from a first
    // start comes from that member alone.
    auto with = [](auto change) {
        Settings s;
        change(s);
        return s;
    };
    // MultiIP 0 is single, 1 multi and 2 switch. A value such as 7 checks no button, leaves both
    // address fields untouched and writes nothing, so the stored 7 is not replaced. For the model,
    // 17 is still selected, while 18 and -1 both end as selection -1 and leave the mode handling
    // as it was.
    const StoredCase cases[] = {
        {"single",
         with([](Settings& s) { s.MultiIP = 0; }),
         true,
         false,
         false,
         "y",
         "n",
         {"MultiIP=0"},
         0},
        {"switch",
         with([](Settings& s) { s.MultiIP = 2; }),
         false,
         false,
         true,
         "n",
         "n",
         {"MultiIP=2"},
         0},
        {"mode outside the group",
         with([](Settings& s) { s.MultiIP = 7; }),
         false,
         false,
         false,
         "-",
         "-",
         {},
         0},
        {"model 17",
         with([](Settings& s) { s.CurrentModel = 17; }),
         false,
         true,
         false,
         "y",
         "y",
         {"MultiIP=1"},
         17},
        {"model outside the table",
         with([](Settings& s) { s.CurrentModel = 18; }),
         false,
         true,
         false,
         "y",
         "y",
         {"MultiIP=1"},
         -1},
        {"model -1",
         with([](Settings& s) { s.CurrentModel = -1; }),
         false,
         true,
         false,
         "y",
         "y",
         {"MultiIP=1"},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Started s(c.stored);
        EXPECT_EQ(s.view.Checked[kIdSingleIp], c.single);
        EXPECT_EQ(s.view.Checked[kIdMultiIp], c.multi);
        EXPECT_EQ(s.view.Checked[kIdSwitchMode], c.swtch);
        auto shown = [&](int id) {
            // find() keeps the lookup from adding an entry, so a control nobody showed or hid
            // reads "-" and not "n".
            const auto it = s.view.Visible.find(id);
            return it == s.view.Visible.end() ? std::string("-")
                                              : std::string(it->second ? "y" : "n");
        };
        EXPECT_EQ(shown(kIdStartAddress), c.startVisible);
        EXPECT_EQ(shown(kIdEndAddress), c.endVisible);
        EXPECT_EQ(s.services.Settings->Writes(), c.writes);
        EXPECT_EQ(s.view.ComboSelection, c.comboSelection);
    }
}

TEST(DialogInit, StoredTextsAndOptionsReachTheControls) {
    Settings stored;
    stored.StartIP = "192.168.100.255";
    stored.EndIP = "not an address";
    stored.CurrentIP = "10.1";
    stored.TimeOut = "1234567890123456789";
    stored.reboot = 7;
    stored.filter = 1;
    Started s(stored);
    EXPECT_EQ(s.view.Addresses[kIdStartAddress], (AddressNumbers{192, 168, 100, 255}));
    EXPECT_EQ(s.view.Addresses[kIdEndAddress], (AddressNumbers{255, 255, 255, 255}));
    EXPECT_EQ(s.view.Addresses[kIdBoxAddress], (AddressNumbers{10, 0, 0, 1}));
    EXPECT_EQ(s.view.Texts[kIdTimeOut], "1234567890123456789");
    EXPECT_TRUE(s.view.Checked[kIdRebootCheck]);
    EXPECT_TRUE(s.view.Checked[kIdStbOnlyCheck]);
}

TEST(DialogInit, ASettingsFileThatCannotBeReadIsNamedOnce) {
    Settings stored;
    stored.ReadError = "不是普通文件: config.ini";
    Started s(stored);
    ASSERT_EQ(s.view.Messages.size(), 1u);
    EXPECT_EQ(s.view.Messages[0].first,
              std::string("不是普通文件: config.ini\n") + kMsgSettingsDefaults);
    EXPECT_EQ(s.view.Messages[0].second, MessageKind::Stop);
    EXPECT_EQ(s.view.Texts[kIdTimeOut], "200");
    // The click handler takes the state from the view, so the box is set by hand first. Handling
    // the click must not bring the read error up a second time.
    s.view.Checked[kIdRebootCheck] = true;
    s.dialog->OnRebootClicked();
    EXPECT_EQ(s.view.Messages.size(), 1u);
}

TEST(DialogModes, ClicksShowHideAndStoreTheMode) {
    struct Click {
        int radio;
        bool start, end;
        const char* write;
    };
    // The order makes each click change what is visible: from both fields at the start to none,
    // then the start address alone, then both again.
    const Click clicks[] = {{kIdSwitchMode, false, false, "MultiIP=2"},
                            {kIdSingleIp, true, false, "MultiIP=0"},
                            {kIdMultiIp, true, true, "MultiIP=1"}};
    Started s;
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.write);
        // The fake does not group radio buttons, so the loop clears the other two itself. The
        // handler reads the mode from the checked states.
        for (int id : {kIdSingleIp, kIdMultiIp, kIdSwitchMode}) {
            s.view.Checked[id] = id == click.radio;
        }
        s.dialog->OnModeChanged();
        EXPECT_EQ(s.view.Visible[kIdStartAddress], click.start);
        EXPECT_EQ(s.view.Visible[kIdEndAddress], click.end);
        EXPECT_EQ(s.services.Settings->Writes().back(), click.write);
    }
    // With no radio button checked the mode reads -1: fields stay, nothing is stored.
    const auto writes = s.services.Settings->Writes().size();
    // The last click left kIdMultiIp as the one checked button, so clearing it leaves none.
    s.view.Checked[kIdMultiIp] = false;
    s.dialog->OnModeChanged();
    EXPECT_EQ(s.dialog->ScanModeChoice, -1);
    EXPECT_TRUE(s.view.Visible[kIdEndAddress]);
    EXPECT_EQ(s.services.Settings->Writes().size(), writes);
}

TEST(DialogOptions, CheckBoxClicksStoreTheirState) {
    Started s;
    s.view.Checked[kIdRebootCheck] = true;
    s.dialog->OnRebootClicked();
    s.view.Checked[kIdStbOnlyCheck] = true;
    s.dialog->OnStbOnlyClicked();
    s.view.Checked[kIdRebootCheck] = false;
    s.dialog->OnRebootClicked();
    EXPECT_EQ(s.services.Settings->Writes(),
              (Strings{"MultiIP=1", "reboot=1", "filter=1", "reboot=0"}));
}

// The lists, the model selection and the stored settings are filled or copied beforehand, so a
// reset that reached beyond the serial field would show in one of them.
TEST(DialogReset, ClearsOnlyTheSerialFieldAndFocusesIt) {
    Started s;
    s.view.Texts[kIdSerialField] = "0123456789ABCDEF";
    s.view.Rows[kIdSerialList] = {{"1", "A"}};
    s.view.Rows[kIdResultList] = {{"1", "127.0.0.1"}};
    s.view.ComboSelection = 5;
    const auto writes = s.services.Settings->Writes();
    s.dialog->OnReset();
    EXPECT_EQ(s.view.Texts[kIdSerialField], "");
    EXPECT_EQ(s.view.Focus, kIdSerialField);
    EXPECT_EQ(s.view.Rows[kIdSerialList].size(), 1u);
    EXPECT_EQ(s.view.Rows[kIdResultList].size(), 1u);
    EXPECT_EQ(s.view.ComboSelection, 5);
    EXPECT_EQ(s.services.Settings->Writes(), writes);
}

}  // namespace
}  // namespace quenlor::ui
