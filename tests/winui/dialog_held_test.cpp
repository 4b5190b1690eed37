// Held serials in the native window over the journal beside config.ini: marked 待处理 in the
// serial list and released or retired through the list's menu command after the question; the
// question box itself, whose default button is No.
#include "gui_fixture.h"

#include <commctrl.h>

#include <fstream>
#include <string>
#include <vector>

#include "held_serial.h"
#include "ledger/ledger.h"
#include "sample_serials.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::wintest {
namespace {

// Serials whose digits tell which is which, and whose MACs a box may carry (the pool refuses a
// multicast MAC, such as that of 11…1).
constexpr const char* kPool1 = "44444444444444444444444444444444";
constexpr const char* kPool2 = "22222222222222222222222222222222";
constexpr const char* kPool3 = "66666666666666666666666666666666";
using States = std::vector<std::optional<ledger::PoolState>>;

class DialogHeldTest : public GuiFixture {
  protected:
    std::unique_ptr<ledger::Ledger> Book() {
        return ledger::OpenLedger((folder_ / "quenlor-ledger.csv").string());
    }
    // The second and third serial went to boxes whose burns then failed: held for them.
    void HoldTwo() {
        const auto book = Book();
        book->SetParty("台架一", "张三");
        book->ImportSerials({kPool1, kPool2, kPool3});
        int host = 2;
        for (const char* serial : {kPool2, kPool3}) {
            test::HoldForBox(*book, serial,
                             {"127.0.95." + std::to_string(host++), 5555, "EC6108V9"}, "台架一");
        }
    }
    void Highlight(int row) {
        LVITEMW none{};
        none.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        SendMessageW(Ctl(1014), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(&none));
        LVITEMW state{};
        state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        state.state = LVIS_FOCUSED | LVIS_SELECTED;
        SendMessageW(Ctl(1014), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&state));
    }
    void Choose(int row, int command, bool yes) {
        Highlight(row);
        Window().SetQuestionHandler([this, yes](const std::string& text) {
            questions.push_back(text);
            return yes;
        });
        Window().RunListCommand(1014, static_cast<unsigned>(command));
    }
    std::vector<std::string> Marks() {
        std::vector<std::string> marks;
        for (int row = 0; row < Window().RowCount(1014); ++row) {
            marks.push_back(Cell(1014, row, 2));
        }
        return marks;
    }
    std::vector<std::string> questions;
};

TEST_F(DialogHeldTest, AHeldSerialIsMarkedAndReleasedOrRetiredFromTheListsMenu) {
    HoldTwo();
    const auto list = folder_ / "serials.txt";
    std::ofstream(list, std::ios::binary) << kPool1 << "\r\n"
                                          << kPool2 << "\r\n"
                                          << kPool3 << "\r\n";
    SetWindowTextW(Ctl(1023), list.wstring().c_str());
    PressEnter(1023);
    EXPECT_EQ(Marks(), (std::vector<std::string>{"未用", "待处理", "待处理"}));
    Highlight(0);
    const auto entries = Window().Controller().ListMenu(1014);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[3].Command, ui::kMenuReleaseHeld);
    EXPECT_FALSE(entries[3].Enabled);

    Choose(1, ui::kMenuReleaseHeld, true);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              std::string("释放串号 ") + kPool2 +
                  " (MAC 22:22:22:22:22:22)? 请先确认机顶盒 127.0.95.2:5555 上没有此串号和 MAC。");
    Choose(2, ui::kMenuRetireHeld, false);
    EXPECT_EQ(Book()->PoolStates({kPool1, kPool2, kPool3}),
              (States{ledger::PoolState::Free, ledger::PoolState::Free, ledger::PoolState::Held}));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"未用", "失败", "待处理"}));
    Choose(2, ui::kMenuRetireHeld, true);
    EXPECT_EQ(Book()->PoolStates({kPool3}), States{ledger::PoolState::Retired});
    EXPECT_EQ(Marks()[2], "失败");
    EXPECT_TRUE(Messages().empty());
}

// Enter alone on any question answers No.
TEST_F(DialogHeldTest, TheQuestionBoxDefaultsToNo) {
    Window().SetQuestionHandler({});
    bool defaultNo = false;
    DialogCloser closer(Window().Title(), Window().Window(), [&](HWND box) {
        // The default button is drawn as such: wine keeps no DM_GETDEFID for its boxes.
        HWND no = GetDlgItem(box, IDNO);
        defaultNo =
            no != nullptr && (GetWindowLongW(no, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    });
    EXPECT_FALSE(Window().AskYesNo("作废串号 S? 作废后不再使用。"));
    ASSERT_TRUE(closer.Acted());
    EXPECT_TRUE(defaultNo);
}

}  // namespace
}  // namespace quenlor::wintest
