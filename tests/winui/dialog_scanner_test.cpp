// A barcode scanner at the native window: its keys come at scanner speed and end in Return,
// while a burn runs and into the real success box. Each label waits for the next box, a label
// scanned behind a waiting one leaves the last alone, and each box gets the serial scanned for it.
#include "gui_fixture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../win/fake_adb_session.h"
#include "ui/quenlor_dlg.h"
#include "ui/win32/wide_text.h"

namespace quenlor::wintest {
namespace {

// MACs of their last twelve digits, none of them multicast.
const std::wstring kLabel1 = L"44444444444444444444444444444444";
const std::wstring kLabel2 = L"2222222222222222AAAAAAAAAAAAAAAA";
const std::wstring kLabel3 = L"66666666666666666666666666666666";
const std::wstring kStray = L"0123456789ABCDEF0123456789ABCDEF";
const char* const kBoxes[] = {"127.0.32.61", "127.0.32.62", "127.0.32.63"};

// A label and its Return as a scanner sends them, into the window that has the keyboard.
void Scan(HWND keys, const std::wstring& label) {
    for (const wchar_t c : label) {
        PostMessageW(keys, WM_CHAR, c, 1);
    }
    PostMessageW(keys, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(keys, WM_KEYUP, VK_RETURN, 0xC0000001);
}

HWND KeysOf(HWND box) {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui);
    return gui.hwndFocus != nullptr ? gui.hwndFocus : box;
}

class DialogScannerTest : public GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        Window().SetMessageHandler({});  // the real boxes: what the scanner does to them counts
        adb_ = std::make_unique<FakeAdbSession>();  // in the test's own working folder
        std::vector<std::vector<std::string>> rows;
        for (const char* address : kBoxes) {
            listeners_.Listen(address, 5555);
            rows.push_back({std::to_string(rows.size() + 1), address, "5555", "CM101s", "B", "M"});
        }
        ListRows(rows);
        adb_->When("get-state").Out("device\r\n");
    }
    // Picks the box, presses Enter in the serial field, and waits for the burn's box, which
    // `onBox` answers.
    void Burn(int row, std::function<void(HWND)> onBox) {
        DoubleClickRow(ui::kIdResultList, row);
        ASSERT_EQ(GetFocus(), Ctl(ui::kIdSerialField));
        DialogCloser closer(Window().Title(), Window().Window(), std::move(onBox));
        PressEnter(ui::kIdSerialField);
        WaitFor([&] { return closer.Acted() && IsWindowEnabled(Ctl(ui::kIdWriteButton)); }, 30000,
                "the burn's box answered");
        Pump(100);
    }
    // Each serial burnt, with the box it went to: the connect before it names the box.
    std::vector<std::pair<std::string, std::string>> Burnt() {
        std::vector<std::pair<std::string, std::string>> burnt;
        std::string box;
        for (const FakeAdbRun& run : adb_->Runs()) {
            if (run.Line.rfind("adb connect ", 0) == 0) {
                box = run.Line.substr(12, run.Line.find(':') - 12);
            } else if (const auto at = run.Line.find("serialno "); at != std::string::npos) {
                burnt.emplace_back(run.Line.substr(at + 9), box);
            }
        }
        return burnt;
    }

    std::unique_ptr<FakeAdbSession> adb_;
    Listeners listeners_;
};

// The model: Scanner.LabelsScannedDuringABurnOrIntoTheSuccessBoxAreKeptForTheNextBox (Qt).
TEST_F(DialogScannerTest, LabelsScannedDuringABurnOrIntoTheSuccessBoxWaitForTheNextBox) {
    // The first burn lasts long enough for the scans below.
    const auto connected = [](const std::string& address) {
        return "connected to " + address + ":5555\r\n";
    };
    adb_->When(std::string("adb connect ") + kBoxes[0]).SleepMs(1500).Out(connected(kBoxes[0]));
    for (const char* address : {kBoxes[1], kBoxes[2]}) {
        adb_->When(std::string("adb connect ") + address).Out(connected(address));
    }
    DoubleClickRow(ui::kIdResultList, 0);
    TypeChars(ui::kIdSerialField, kLabel1);
    std::wstring firstBox;
    DialogCloser first(Window().Title(), Window().Window(), [&firstBox](HWND box) {
        firstBox = ChildTexts(box);
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    PressEnter(ui::kIdSerialField);
    ASSERT_FALSE(IsWindowEnabled(Ctl(ui::kIdWriteButton))) << "the burn did not start";
    // Scanned while it runs: another label, then the one in hand twice, the second time
    // behind itself.
    for (const std::wstring& label : {kStray, kLabel2, kLabel2}) {
        Scan(GetFocus(), label);
        Pump(150);
    }
    EXPECT_FALSE(IsWindowEnabled(Ctl(ui::kIdWriteButton))) << "the scans outlasted the burn";
    EXPECT_EQ(TextOf(ui::kIdSerialField), kLabel2);
    WaitFor([&] { return first.Acted() && IsWindowEnabled(Ctl(ui::kIdWriteButton)); }, 30000,
            "the first burn's box answered");
    Pump(100);
    EXPECT_EQ(firstBox.rfind(L"|OK|烧写成功!", 0), 0u) << Window().GetText(ui::kIdStatusOutcome);
    EXPECT_EQ(TextOf(ui::kIdSerialField), kLabel2);

    // The next box gets it; two labels arrive as its success box opens, whose Returns close
    // nothing, and the last of them waits.
    bool openAfterBurst = false;
    Burn(1, [&](HWND box) {
        for (const std::wstring& label : {kLabel1, kLabel3}) {
            Scan(KeysOf(box), label);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        openAfterBurst = IsWindow(box) != FALSE && IsWindowVisible(box) != FALSE;
        // The operator reads the box, then presses Return.
        PostMessageW(KeysOf(box), WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(KeysOf(box), WM_KEYUP, VK_RETURN, 0xC0000001);
    });
    EXPECT_TRUE(openAfterBurst) << "the scanner's Return closed the success box";
    EXPECT_EQ(TextOf(ui::kIdSerialField), kLabel3);

    Burn(2, [](HWND box) { SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    using Sent = std::pair<std::string, std::string>;
    EXPECT_EQ(Burnt(), (std::vector<Sent>{{ui::win32::WideToUtf8(kLabel1), kBoxes[0]},
                                          {ui::win32::WideToUtf8(kLabel2), kBoxes[1]},
                                          {ui::win32::WideToUtf8(kLabel3), kBoxes[2]}}));
}

}  // namespace
}  // namespace quenlor::wintest
