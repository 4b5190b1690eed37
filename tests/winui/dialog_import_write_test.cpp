// The serial list import (a path confirmed in the field, and the browse button), its pick, and
// the write run by Enter in the serial field through the adb stand-in.
#include "gui_fixture.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../win/fake_adb_session.h"
#include "discovery/box_hardware_id.h"
#include "ui/quenlor_dlg.h"
#include "ui/win32/resource.h"
#include "ui/win32/wide_text.h"

namespace quenlor::wintest {
namespace {

using ui::win32::Utf8ToWide;

class DialogImportWriteTest : public GuiFixture {
  protected:
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) {
        const auto path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The file-open dialog runs modally on the window's thread; a helper thread fills in the
    // file name and confirms, as an operator would.
    DialogCloser PickInFileDialog(const std::filesystem::path& file) {
        return DialogCloser(L"", Window().Window(), [file](HWND dialog) {
            HWND name = GetDlgItem(dialog, cmb13);
            if (name == nullptr) {
                name = GetDlgItem(dialog, edt1);
            }
            SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.wstring().c_str()));
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    }
    std::vector<std::string> SerialColumn(int column) {
        std::vector<std::string> cells;
        for (int row = 0; row < Window().RowCount(1014); ++row) {
            cells.push_back(Cell(1014, row, column));
        }
        return cells;
    }
};

TEST_F(DialogImportWriteTest, AConfirmedPathImportsAndADoubleClickPicksALine) {
    const auto list = WriteFile("serials.txt", "A\n\nB\r\n");
    const std::string line40 = "0123456789abcdef0123456789abcdef01234567";
    const auto longList = WriteFile("long.txt", line40 + "\n");

    // Typing reads nothing ("C:" is a folder); Enter confirms, and does not burn.
    TypeChars(1023, L"C:");
    EXPECT_EQ(Window().RowCount(1014), 0);
    EXPECT_TRUE(Messages().empty());
    SetWindowTextW(Ctl(1023), list.wstring().c_str());
    PressEnter(1023);
    EXPECT_EQ(SerialColumn(0), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(SerialColumn(1), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(Messages().empty());
    EXPECT_NE(ConfigText().find("SerialList=" + list.string()), std::string::npos);

    // A path that names nothing, confirmed by leaving the field: the list empties and a
    // stop box says so, once.
    SetWindowTextW(Ctl(1023), (folder_ / "missing.txt").wstring().c_str());
    Focus(1016);
    EXPECT_EQ(Window().RowCount(1014), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Kind, ui::MessageKind::Stop);
    EXPECT_NE(Messages()[0].Text.find("missing.txt"), std::string::npos);
    Focus(1023);
    Focus(1016);
    EXPECT_EQ(Messages().size(), 1u);

    // The whole 40-character line lands in the serial field, shown in upper case.
    SetWindowTextW(Ctl(1023), longList.wstring().c_str());
    PressEnter(1023);
    DoubleClickRow(1014, 0);
    EXPECT_EQ(TextOf(1016), L"0123456789ABCDEF0123456789ABCDEF01234567");
    SetWindowTextW(Ctl(1016), L"");
    DoubleClickRow(1014, -1);
    EXPECT_EQ(TextOf(1016), L"");
}

TEST_F(DialogImportWriteTest, TheBrowseButtonPutsAConfirmedPathIntoTheField) {
    const auto list = WriteFile("picked.txt", "C1\nC2\nC3\n");
    DialogCloser picker = PickInFileDialog(list);
    PostMessageW(Ctl(IDC_IMPORT_BROWSE), BM_CLICK, 0, 0);
    WaitFor([&] { return picker.Acted() && Window().RowCount(1014) == 3; }, 20000,
            "the picked list");
    EXPECT_EQ(TextOf(1023), list.wstring());
    EXPECT_EQ(SerialColumn(1), (std::vector<std::string>{"C1", "C2", "C3"}));
}

TEST_F(DialogImportWriteTest, BrowsingElsewhereLeavesTheSettingsWhereTheProgramStarted) {
    const auto elsewhere = folder_ / "lists";
    std::filesystem::create_directories(elsewhere);
    const auto list = elsewhere / "picked.txt";
    std::ofstream(list, std::ios::binary) << "C1\n";
    DialogCloser picker = PickInFileDialog(list);
    PostMessageW(Ctl(IDC_IMPORT_BROWSE), BM_CLICK, 0, 0);
    WaitFor([&] { return picker.Acted() && Window().RowCount(1014) == 1; }, 20000,
            "the picked list");
    EXPECT_EQ(std::filesystem::current_path(), folder_);

    Click(1027);  // the restart check box: writes reboot=1
    EXPECT_NE(ConfigText().find("reboot=1"), std::string::npos) << ConfigText();
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "config.ini"));
}

TEST_F(DialogImportWriteTest, EnterInTheSerialFieldRunsTheWrite) {
    FakeAdbSession adb;
    adb.When("connect 127.0.0.164:5555").SleepMs(800).Out("connected to 127.0.0.164:5555\r\n");
    adb.When("get-state").Out("device\r\n");
    Listeners listeners;
    listeners.Listen("127.0.0.164", 5555);
    Window().SetAddress(1021, {127, 0, 0, 164});
    SendMessageW(Ctl(1013), CB_SETCURSEL, 0, 0);  // "CM101s": the swdevinfo recipe
    TypeChars(1016, L"0123456789abcdef0123456789abcdef");

    PressEnter(1016);
    // While the recipe runs the window takes no input and says why.
    EXPECT_FALSE(IsWindowEnabled(Ctl(1017)));
    EXPECT_NE(GetWindowTextLengthW(Window().Window()), 0);
    wchar_t caption[256] = {};
    GetWindowTextW(Window().Window(), caption, 256);
    EXPECT_NE(std::wstring(caption).find(L"正在烧写"), std::wstring::npos);
    WaitFor([&] { return !Messages().empty(); }, 30000, "the write's outcome");
    // The firmware tool's recipe has no read form: the verdict stands and says so.
    EXPECT_EQ(Messages()[0].Text, "烧写成功!\n未校验: 此型号无法读回");
    EXPECT_EQ(Messages()[0].Kind, ui::MessageKind::Info);
    // The last outcome stays in the status bar with its time of day.
    const std::string outcome = Window().GetText(ui::kIdStatusOutcome);
    EXPECT_NE(outcome.find(" 烧写成功!"), std::string::npos) << outcome;
    EXPECT_TRUE(IsWindowEnabled(Ctl(1017)));
    EXPECT_EQ(std::wstring(caption).find(Window().Title()), 0u);

    std::vector<std::string> lines;
    for (const FakeAdbRun& run : adb.Runs()) {
        lines.push_back(run.Line);
    }
    const std::vector<std::string> expected = {
        "adb disconnect 127.0.0.164:5555",
        "adb connect 127.0.0.164:5555",
        "adb wait-for-device",
        // The model read again: this stand-in reports none, so the operator's choice stands.
        "adb -s 127.0.0.164:5555 shell getprop ro.build.equipment",
        "adb -s 127.0.0.164:5555 shell getprop ro.build.id",
        "adb -s 127.0.0.164:5555 shell getprop ro.product.model",
        BoxIdLine("127.0.0.164:5555"),
        "adb shell swdevinfo serialno 0123456789ABCDEF0123456789ABCDEF",
        "adb shell swdevinfo mac 45:67:89:AB:CD:EF",
        "adb shell pm uninstall com.android.settings",
        "adb get-state",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_NE(ConfigText().find("CurrentIP=127.0.0.164"), std::string::npos);
    EXPECT_NE(ConfigText().find("CurrentModel=0"), std::string::npos);
    // Recorded in the journal beside config.ini.
    std::ifstream journal("quenlor-ledger.csv", std::ios::binary);
    const std::string records{std::istreambuf_iterator<char>(journal), {}};
    EXPECT_NE(
        records.find(",CM101s,0,0123456789ABCDEF0123456789ABCDEF,45:67:89:AB:CD:EF,succeeded,"),
        std::string::npos)
        << records;
}

// The serial the operator means: a scanner's burst replaces the serial the list filled in, a
// success leaves no box chosen so a second Enter burns nothing, and no model is refused before
// adb is asked anything.
TEST_F(DialogImportWriteTest, AScannedLabelBurnsAndEnterEnterBurnsOneBoxOnce) {
    const std::string s1 = "44444444444444444444444444444444";  // 11…1 has a multicast MAC
    const std::string s2 = "22222222222222222222222222222222";
    const std::wstring label = L"0123456789abcdef0123456789abcdef";
    FakeAdbSession adb;
    adb.When("connect 127.0.0.185:5555").Out("connected to 127.0.0.185:5555\r\n");
    adb.When("get-state").Out("device\r\n");
    Listeners listeners;
    listeners.Listen("127.0.0.185", 5555);
    SetWindowTextW(Ctl(1023),
                   WriteFile("list.txt", s1 + "\n" + s2 + "\nnot a serial\n").wstring().c_str());
    PressEnter(1023);
    EXPECT_EQ(Cell(1014, 2, 2), "无效");
    EXPECT_EQ(Window().GetText(ui::kIdStatusOutcome).find("导入 2 个，已在池中 0 个，无效 1 个"),
              9u)
        << Window().GetText(ui::kIdStatusOutcome);
    const auto serialLines = [&] {
        std::vector<std::string> lines;
        for (const FakeAdbRun& run : adb.Runs()) {
            if (run.Line.find("serialno") != std::string::npos) {
                lines.push_back(run.Line);
            }
        }
        return lines;
    };

    // No model: refused before adb runs.
    Window().SetAddress(1021, {127, 0, 0, 185});
    SendMessageW(Ctl(1013), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    DoubleClickRow(1014, 0);
    PressEnter(1016);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, ui::kMsgNoModel);
    EXPECT_TRUE(adb.Runs().empty());

    SendMessageW(Ctl(1013), CB_SETCURSEL, 0, 0);  // "CM101s": the swdevinfo recipe
    PressEnter(1016);
    WaitFor([&] { return Messages().size() == 2; }, 30000, "the first write's outcome");
    EXPECT_EQ(Messages()[1].Text.rfind("烧写成功!", 0), 0u) << Messages()[1].Text;
    EXPECT_EQ(TextOf(1016), Utf8ToWide(s2));
    EXPECT_EQ(Window().GetText(ui::kIdStatusTarget).rfind("目标：未选机顶盒", 0), 0u);
    PressEnter(1016);
    ASSERT_EQ(Messages().size(), 3u);
    EXPECT_EQ(Messages()[2].Text, ui::kMsgNoTarget);

    // The box again, and its label scanned over the serial the list filled in, the caret
    // clicked to the field's end (no selection that the keys would replace anyway).
    Window().SetAddress(1021, {127, 0, 0, 185});
    SendMessageW(Ctl(1016), EM_SETSEL, 32, 32);
    for (const wchar_t c : label) {
        PostMessageW(Ctl(1016), WM_CHAR, c, 1);
    }
    Pump(50);
    EXPECT_EQ(TextOf(1016), L"0123456789ABCDEF0123456789ABCDEF");
    PressEnter(1016);
    WaitFor([&] { return Messages().size() == 4; }, 30000, "the second write's outcome");
    EXPECT_EQ(serialLines(), (std::vector<std::string>{
                                 "adb shell swdevinfo serialno " + s1,
                                 "adb shell swdevinfo serialno 0123456789ABCDEF0123456789ABCDEF"}));
}

TEST_F(DialogImportWriteTest, MessageBoxesCarryTheTitleAndCloseWithOk) {
    Window().SetMessageHandler({});
    std::wstring seen;
    DialogCloser closer(Window().Title(), Window().Window(), [&](HWND box) {
        seen = ChildTexts(box);
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Window().ShowMessage(ui::kMsgModelUnknown, ui::MessageKind::Info);
    EXPECT_TRUE(closer.Acted());
    EXPECT_NE(seen.find(Utf8ToWide(ui::kMsgModelUnknown)), std::wstring::npos);
}

}  // namespace
}  // namespace quenlor::wintest
