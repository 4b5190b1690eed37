// A scan over simulated listeners on 127.0.0.x with the adb stand-in answering, the device
// pick by double-click, and closing the window while a scan runs.
#include "gui_fixture.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "../win/fake_adb_session.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::wintest {
namespace {

class DialogScanTest : public GuiFixture {
  protected:
    // A box answers the first-stage probe on 30306 and adb on its own port.
    void ScriptBox(const std::string& address, int port, const std::string& equipment,
                   const std::string& buildId, const std::string& model) {
        const std::string endpoint = address + ":" + std::to_string(port);
        adb_.When("connect " + endpoint).Out("connected to " + endpoint + "\r\n");
        adb_.When(endpoint + " shell getprop ro.build.equipment").Out(equipment + "\r\r\n");
        adb_.When(endpoint + " shell getprop ro.build.id").Out(buildId + "\r\r\n");
        adb_.When(endpoint + " shell getprop ro.product.model").Out(model + "\r\r\n");
        listeners_.Listen(address, 30306);
        listeners_.Listen(address, port);
    }

    // Two addresses of 127.0.0.x, by their last number.
    void SetRange(int first, int last) {
        Window().SetAddress(1002, {127, 0, 0, first});
        Window().SetAddress(1003, {127, 0, 0, last});
    }

    std::vector<std::string> Row(int row) {
        std::vector<std::string> cells;
        for (int column = 0; column < 6; ++column) {
            cells.push_back(Cell(1011, row, column));
        }
        return cells;
    }

    FakeAdbSession adb_;
    Listeners listeners_;
};

TEST_F(DialogScanTest, ScanFillsRowsAndAPickFillsTheWriteFields) {
    ScriptBox("127.0.0.161", 5555, "CM101s-2_HN", "KOT49H", "CM101s-2");
    ScriptBox("127.0.0.163", 5888, "Generic", "X1", "Y1");
    Click(1028);  // "只显示机顶盒": TCP first stage, no ICMP rights needed
    SetRange(161, 163);
    Click(1026);
    WaitFor([&] { return !Window().Controller().ScanRunning(); }, 60000, "the scan's end");

    ASSERT_EQ(Window().RowCount(1011), 2);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"1", "127.0.0.161", "5555", "CM101s-2_HN", "KOT49H",
                                                "CM101s-2"}));
    EXPECT_EQ(Row(1),
              (std::vector<std::string>{"2", "127.0.0.163", "5888", "Generic", "X1", "Y1"}));
    EXPECT_EQ(SendMessageW(Ctl(1009), PBM_GETRANGE, FALSE, 0), 3);
    EXPECT_EQ(SendMessageW(Ctl(1009), PBM_GETPOS, 0, 0), 0);
    EXPECT_NE(ConfigText().find("StartIP=127.0.0.161"), std::string::npos);
    EXPECT_NE(ConfigText().find("EndIP=127.0.0.163"), std::string::npos);

    // A recognised box: its model is selected, its address filled, the serial field readied.
    SetWindowTextW(Ctl(1016), L"ABC");
    DoubleClickRow(1011, 0);
    EXPECT_EQ(SendMessageW(Ctl(1013), CB_GETCURSEL, 0, 0), 1);  // "CM101s-2_HN"
    EXPECT_EQ(Window().GetAddress(1021), (ui::AddressNumbers{127, 0, 0, 161}));
    EXPECT_EQ(TextOf(1016), L"");
    EXPECT_EQ(GetFocus(), Ctl(1016));
    EXPECT_TRUE(Messages().empty());

    // An unknown one: no model selected (a write refuses until one is chosen), the message,
    // the address still filled, the focus on the model.
    DoubleClickRow(1011, 1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, ui::kMsgModelUnknown);
    EXPECT_EQ(SendMessageW(Ctl(1013), CB_GETCURSEL, 0, 0), -1);
    EXPECT_EQ(GetFocus(), Ctl(1013));
    EXPECT_EQ(Window().GetAddress(1021), (ui::AddressNumbers{127, 0, 0, 163}));

    // Below the last row nothing happens.
    SendMessageW(Ctl(1013), CB_SETCURSEL, 5, 0);
    DoubleClickRow(1011, -1);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(SendMessageW(Ctl(1013), CB_GETCURSEL, 0, 0), 5);
    EXPECT_EQ(Window().GetAddress(1021), (ui::AddressNumbers{127, 0, 0, 163}));
}

TEST_F(DialogScanTest, AWriteDuringAScanIsRefusedAndTheScanButtonStopsIt) {
    ScriptBox("127.0.0.165", 5555, "E900V21E", "B", "C");
    adb_.When("connect 127.0.0.166:5555").SleepMs(3000).Out("connected to\r\n");
    listeners_.Listen("127.0.0.166", 30306);
    listeners_.Listen("127.0.0.166", 5555);
    Click(1028);
    SetRange(165, 167);
    Click(1026);
    ASSERT_TRUE(Window().Controller().ScanRunning());
    EXPECT_EQ(TextOf(1026), L"停止");
    Click(1017);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, ui::kMsgScanRunning);
    // Stopped while adb waits on the second box: the first box's row stays.
    WaitFor([&] { return Window().GetText(ui::kIdStatusScan) == "正在扫描 2/3 · 127.0.0.166"; },
            30000, "the scan at its second address");
    Click(1026);
    WaitFor([&] { return !Window().Controller().ScanRunning(); }, 10000, "the scan's end");
    EXPECT_EQ(Window().RowCount(1011), 1);
    EXPECT_EQ(Window().GetText(ui::kIdStatusScan).rfind("已停止 · 找到 1 台，用时 ", 0), 0u)
        << Window().GetText(ui::kIdStatusScan);
    EXPECT_EQ(TextOf(1026), L"扫    描");
}

TEST_F(DialogScanTest, ClosingDuringAScanEndsTheWindowPromptly) {
    for (const char* address : {"127.0.0.166", "127.0.0.167", "127.0.0.168"}) {
        listeners_.Listen(address, 30306);
        listeners_.Listen(address, 5555);
    }
    adb_.When("connect").SleepMs(2000).Out("connected to\r\n");
    Click(1028);
    SetRange(166, 168);
    Click(1026);
    WaitFor([&] { return !adb_.Runs().empty(); }, 20000, "the scan's first adb run");
    HWND window = Window().Window();
    PostMessageW(window, WM_CLOSE, 0, 0);
    WaitFor([&] { return IsWindow(window) == FALSE; }, 5000, "the window to go");
    EXPECT_EQ(Window().Window(), nullptr);
    // Worker events still under way find no window and change nothing.
    Pump(2500);
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace quenlor::wintest
