// The window's batch burn on Windows through its own controls: a serial list imported into the
// journal's pool, the result list's menu entry, the real confirmation box, then the state
// column, the counters, the journal and the lines each box's adb received, through the adb
// stand-in. Also a close during the batch, which waits for the running box.
#include "gui_fixture.h"

#include <commctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../win/fake_adb_session.h"
#include "burn/serial_rules.h"
#include "ledger/ledger.h"
#include "ui/quenlor_dlg.h"
#include "ui/win32/resource.h"
#include "ui/win32/wide_text.h"

namespace quenlor::wintest {
namespace {

using ui::win32::Utf8ToWide;
using ui::win32::WideToUtf8;

constexpr const char* kBatchSerial1 = "0123456789ABCDEF0123446789ABCDEF";  // MAC 44:67:89:AB:CD:EF
constexpr const char* kBatchSerial2 = "FEDCBA9876543210FEDCBA9876543210";  // MAC BA:98:76:54:32:10
constexpr const char* kBatchSerial3 = "00000000000000000000000000000001";

struct Box {
    std::string Address;
    std::string Port;
    std::string Equipment;
    std::string Endpoint() const { return Address + ":" + Port; }
};

class DialogBatchTest : public GuiFixture {
  protected:
    // The read-back needs a box that answers its reads; the stand-in prints nothing to them.
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        std::ofstream(folder_ / "config.ini", std::ios::binary)
            << "[Quenlor]\r\nVerifyAfterWrite=0\r\n";
        Reopen();
    }

    // Fills the pool as the operator does: the list's path confirmed with Enter.
    void ImportSerials(const std::vector<std::string>& serials) {
        const auto list = folder_ / "serials.txt";
        std::ofstream file(list, std::ios::binary);
        for (const std::string& serial : serials) {
            file << serial << "\r\n";
        }
        file.close();
        SetWindowTextW(Ctl(ui::kIdImportPath), list.wstring().c_str());
        PressEnter(ui::kIdImportPath);
        ASSERT_EQ(Window().RowCount(ui::kIdSerialList), static_cast<int>(serials.size()));
    }

    // The rows a scan would have left, each box listening on its ADB port and answering
    // `adb connect` through the stand-in.
    void AddBoxes(const std::vector<Box>& boxes, FakeAdbSession& adb) {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& box = boxes[i];
            rows.push_back({std::to_string(i + 1), box.Address, box.Port, box.Equipment, "B", "M"});
            listeners_.Listen(box.Address, std::stoi(box.Port));
            adb.When("adb connect " + box.Endpoint()).Out("connected to " + box.Endpoint() + "\n");
        }
        ListRows(rows);
        adb.When("adb get-state").Out("device\n");
        // What the boxes hold before the first write: nothing yet.
        adb.When("| od -An").Out(" 00 00 00 00 00 00\r\n");
    }

    // The result list's context menu as the keyboard opens it; its last entry is the batch.
    // The menu runs modally on the window's thread, so a helper thread picks the entry.
    std::wstring StartBatchFromTheMenu() {
        std::wstring entry;
        DialogCloser picker(
            L"", nullptr,
            [&entry](HWND menuWindow) {
                const auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, 0x01E1, 0, 0));
                wchar_t text[64] = {};
                GetMenuStringW(menu, static_cast<UINT>(GetMenuItemCount(menu) - 1), text, 64,
                               MF_BYPOSITION);
                entry = text;
                PostMessageW(menuWindow, WM_KEYDOWN, VK_UP, 1);  // wraps to the last entry
                PostMessageW(menuWindow, WM_KEYDOWN, VK_RETURN, 1);
            },
            L"#32768");
        PostMessageW(Window().Window(), WM_CONTEXTMENU,
                     reinterpret_cast<WPARAM>(Ctl(ui::kIdResultList)), -1);
        PumpUntil([&] { return picker.Acted(); }, 10000);
        Pump(200);
        return entry;
    }

    // The real yes/no box, read and answered Yes.
    DialogCloser AnswerYes(std::wstring& question) {
        return DialogCloser(Window().Title(), Window().Window(), [&question](HWND box) {
            question = ChildTexts(box);
            SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        });
    }

    std::string State(int row) { return Cell(ui::kIdResultList, row, ui::kResultStateColumn); }
    std::string Counters() { return Window().GetText(ui::kIdStatusScan); }
    std::vector<ledger::LedgerRecord> Records() {
        return ledger::OpenLedger((folder_ / "quenlor-ledger.csv").string())->RecordsSince("");
    }

    Listeners listeners_;
};

// Whether a recipe line carries this serial in one of the forms a recipe writes it: the serial,
// its MAC, or the MAC's bytes as escapes.
bool CarriesSerial(const std::string& line, const std::string& serial) {
    for (const std::string& form : {serial, SerialToMac(serial), SerialToMacEscapes(serial)}) {
        if (line.find(form) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(DialogBatchTest, TheMenusBatchBurnsEachRecognisedBoxWithItsOwnSerial) {
    ImportSerials({kBatchSerial1, kBatchSerial2, kBatchSerial3});
    FakeAdbSession adb;
    const std::vector<Box> boxes = {{"127.0.0.181", "5555", "EC6108V9"},
                                    {"127.0.0.183", "5555", "NoSuchBox"},
                                    {"127.0.0.182", "5888", "HG680V"}};
    AddBoxes(boxes, adb);

    std::wstring question;
    DialogCloser yes = AnswerYes(question);
    EXPECT_EQ(StartBatchFromTheMenu(), L"批量烧写");
    WaitFor([&] { return yes.Acted() && !Window().Controller().BatchRunning(); }, 60000,
            "the batch's end");
    EXPECT_NE(question.find(
                  L"批量烧写 2 台机顶盒（列表中全部）（另有 1 台型号未识别，将跳过），串号池剩余 3 "
                  L"个。开始？"),
              std::wstring::npos)
        << WideToUtf8(question);

    // The pool gives its serials in the list's order, to the boxes in the rows' order.
    EXPECT_EQ(State(0), std::string("成功 ") + kBatchSerial1);
    EXPECT_EQ(State(1), "跳过：型号未识别");
    EXPECT_EQ(State(2), std::string("成功 ") + kBatchSerial2);
    EXPECT_EQ(Counters(), "成功 2 · 失败 0 · 剩余串号 1");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, "批量烧写结束\n成功 2 台，失败 0 台，跳过 1 台（型号未识别）");
    EXPECT_EQ(Messages()[0].Kind, ui::MessageKind::Info);
    EXPECT_NE(Window().GetText(ui::kIdStatusOutcome).find("批量烧写结束"), std::string::npos);
    // The serial list's marks are read again.
    EXPECT_EQ(Cell(ui::kIdSerialList, 0, 2), "已烧写");
    EXPECT_EQ(Cell(ui::kIdSerialList, 1, 2), "已烧写");
    EXPECT_EQ(Cell(ui::kIdSerialList, 2, 2), "未用");

    std::map<std::string, std::string> endpointOfSerial;
    for (const auto& record : Records()) {
        EXPECT_EQ(record.Outcome, ledger::kOutcomeSucceeded) << record.Serial;
        EXPECT_EQ(record.Mac, SerialToMac(record.Serial));
        endpointOfSerial[record.Serial] = record.Address;
    }
    EXPECT_EQ(endpointOfSerial,
              (std::map<std::string, std::string>{{kBatchSerial1, "127.0.0.181"},
                                                  {kBatchSerial2, "127.0.0.182"}}));

    // Each recipe line names no box: its child's environment does, and names the box whose
    // serial the line carries. Recipe 4 has two lines, recipe 7 four; the skipped box gets none.
    const std::map<std::string, std::string> serialOf = {{boxes[0].Endpoint(), kBatchSerial1},
                                                         {boxes[2].Endpoint(), kBatchSerial2}};
    std::map<std::string, int> recipeLines;
    for (const FakeAdbRun& run : adb.Runs()) {
        EXPECT_EQ(run.Line.find(boxes[1].Address), std::string::npos) << run.Line;
        if (run.Line.find("dd of=") == std::string::npos) {
            continue;
        }
        ASSERT_EQ(serialOf.count(run.AndroidSerial), 1u) << run.Line;
        EXPECT_TRUE(CarriesSerial(run.Line, serialOf.at(run.AndroidSerial)))
            << run.AndroidSerial << ": " << run.Line;
        ++recipeLines[run.AndroidSerial];
    }
    EXPECT_EQ(recipeLines,
              (std::map<std::string, int>{{boxes[0].Endpoint(), 2}, {boxes[2].Endpoint(), 4}}));
}

TEST_F(DialogBatchTest, AFirstCloseWaitsForTheRunningBoxThenCloses) {
    ImportSerials({kBatchSerial1, kBatchSerial2});
    FakeAdbSession adb;
    const auto gate = folder_ / "gate";
    adb.When("adb connect 127.0.0.184:5555").AwaitFile(gate).Out("connected to 127.0.0.184:5555\n");
    AddBoxes({{"127.0.0.184", "5555", "EC6108V9"}}, adb);
    Window().SetQuestionHandler([](const std::string&) { return true; });
    Window().RunListCommand(ui::kIdResultList, 4);
    WaitFor([&] { return State(0) == ui::kBatchRunningState; }, 10000, "the box's start");

    PostMessageW(Window().Window(), WM_CLOSE, 0, 0);
    Pump(300);
    EXPECT_TRUE(IsWindowVisible(Window().Window()));
    EXPECT_EQ(Counters().rfind(ui::kMsgBatchStopping, 0), 0u) << Counters();
    // The wait is said across the form in large type, over the controls.
    HWND notice = Ctl(ui::kIdClosingNotice);
    EXPECT_TRUE(IsWindowVisible(notice));
    EXPECT_EQ(TextOf(ui::kIdClosingNotice), L"正在等待 1 台完成，完成后自动关闭");
    RECT banner{};
    RECT client{};
    GetWindowRect(notice, &banner);
    MapWindowPoints(nullptr, Window().Window(), reinterpret_cast<POINT*>(&banner), 2);
    GetClientRect(Window().Window(), &client);
    EXPECT_GT(banner.right - banner.left, (client.right - client.left) * 9 / 10);
    const POINT centre{(banner.left + banner.right) / 2, (banner.top + banner.bottom) / 2};
    EXPECT_EQ(ChildWindowFromPointEx(Window().Window(), centre, CWP_SKIPINVISIBLE), notice);
    LOGFONTW big{};
    LOGFONTW form{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(notice, WM_GETFONT, 0, 0)), sizeof big, &big);
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Window().Window(), WM_GETFONT, 0, 0)),
               sizeof form, &form);
    EXPECT_GE(std::abs(big.lfHeight), 2 * std::abs(form.lfHeight));
    // A scan stays refused meanwhile.
    Click(ui::kIdScanButton);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, ui::kMsgBatchRunning);

    std::ofstream(gate, std::ios::binary) << "go";
    WaitFor([&] { return Window().Window() == nullptr; }, 30000, "the window to close");
    EXPECT_EQ(Messages().size(), 1u);  // no summary box in the way of the close
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Serial, kBatchSerial1);
    EXPECT_EQ(records[0].Outcome, ledger::kOutcomeSucceeded);
}

}  // namespace
}  // namespace quenlor::wintest
