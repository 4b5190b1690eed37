/*
 * Runs the real dialog inside the test process, feeds it input and reads back what it shows. SetUp
 * moves the process into a new temp folder, where Open builds the window on system services whose
 * scan is wrapped to replay the rows in listed_. The input helpers send or post messages, then
 * pump, because posted input does nothing until this thread's loop takes it. PumpUntil is that
 * loop. Listeners and DialogCloser work without the fixture, the latter on a second thread so that
 * it can act while the test's thread sits in a modal box.
 */
#include "gui_fixture.h"

#include <ws2tcpip.h>

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "ui/dialog_services.h"
#include "ui/quenlor_dlg.h"
#include "ui/win32/wide_text.h"

namespace quenlor::wintest {
namespace {

// The system's scan, unless the test has rows it wants found: then those, in order, at once.
class ListedScans final : public ui::ScanService {
  public:
    ListedScans(std::shared_ptr<ui::ScanService> system,
                std::shared_ptr<std::vector<DeviceRecord>> listed)
        : system_(std::move(system)), listed_(std::move(listed)) {}
    bool Start(std::vector<std::string> addresses, const ProbeOptions& options, ScanEvents events,
               ScanStrategy strategy) override {
        if (listed_->empty()) {
            return system_->Start(std::move(addresses), options, std::move(events), strategy);
        }
        // The replay runs inside Start on the caller's thread, so the end is reported before Start
        // returns. Two records give OnRange(2), then rows 1 and 2 with a step after each.
        events.OnRange(static_cast<int>(listed_->size()));
        int number = 0;
        for (const DeviceRecord& record : *listed_) {
            events.OnRow(++number, record);
            events.OnStep();
        }
        events.OnPositionZero();
        events.OnEnd(false);
        return true;
    }
    void Stop() override { system_->Stop(); }

  private:
    std::shared_ptr<ui::ScanService> system_;
    std::shared_ptr<std::vector<DeviceRecord>> listed_;
};

// The process id keeps parallel runs apart and the counter keeps tests of one run apart: process
// 812 gets quenlor-winui-812-0, then quenlor-winui-812-1.
std::filesystem::path UniqueFolder() {
    static std::atomic<int> counter{0};
    auto folder = std::filesystem::temp_directory_path() /
                  ("quenlor-winui-" + std::to_string(GetCurrentProcessId()) + "-" +
                   std::to_string(counter++));
    std::filesystem::create_directories(folder);
    return folder;
}

// Under wine without an X server there is no desktop to put the window on; scripts/test-windows
// runs the console suites that way, scripts/test-windows-gui runs these on a virtual display.
bool NoDisplayUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    // With no buffer the call returns the size needed, so zero means the variable is not set.
    return wine && GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0 &&
           GetEnvironmentVariableW(L"WAYLAND_DISPLAY", nullptr, 0) == 0;
}

}  // namespace

void GuiFixture::SetUp() {
    if (NoDisplayUnderWine()) {
        GTEST_SKIP() << "no display: run through scripts/test-windows-gui";
    }
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES};
    InitCommonControlsEx(&controls);
    previous_ = std::filesystem::current_path();
    folder_ = UniqueFolder();
    // Must come before Open, which names config.ini by a relative path.
    std::filesystem::current_path(folder_);
    Open();
}

void GuiFixture::TearDown() {
    window_.reset();
    // TearDown also runs after a skip, and SetUp fills previous_ only once it is past that check.
    if (previous_.empty()) {
        return;  // skipped before anything was made
    }
    Pump(50);
    // Windows refuses to remove a process's current folder, so leave it first.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void GuiFixture::Open() {
    ui::DialogServices services = ui::MakeSystemServices("config.ini");
    services.Scans = std::make_shared<ListedScans>(services.Scans, listed_);
    window_ = std::make_unique<ui::win32::QuenlorWindow>(std::move(services));
    // messages_ belongs to the fixture, not the window, so entries from before a Reopen stay in
    // it.
    window_->SetMessageHandler([this](const std::string& text, ui::MessageKind kind) {
        messages_.push_back({text, kind});
    });
    ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), false)) << GetLastError();
    Pump(100);
}

void GuiFixture::Reopen() {
    window_.reset();
    Pump(50);
    Open();
}

// Needs at least one row for a replay, since an empty list hands the scan to the system. The first
// cell of each row is ignored because the replay numbers rows itself, and missing trailing cells
// become empty strings.
void GuiFixture::ListRows(const std::vector<std::vector<std::string>>& rows) {
    listed_->clear();
    for (const auto& cells : rows) {
        auto cell = [&](std::size_t i) { return i < cells.size() ? cells[i] : std::string(); };
        listed_->push_back({true, cell(1), cell(2), cell(3), cell(4), cell(5)});
    }
    window_->Controller().OnScan();
    PumpUntil([this] { return !window_->Controller().ScanRunning(); }, 10000);
    // Emptied again so that a scan the test starts later is the system's own.
    listed_->clear();
}

void GuiFixture::Pump(int ms) {
    PumpUntil([] { return false; }, ms);
}

// Empties the message queue before each look at `done`, and looks at `done` before the clock, so
// even a zero timeout tests it once.
bool GuiFixture::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // window_ is null while TearDown and Reopen pump, and messages then go straight to
            // dispatch.
            if (!window_ || !window_->PreTranslate(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Wakes on new input or after 10 ms, so a condition that changes without a message is
        // still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A failed assertion returns from this helper, not from the calling test.
void GuiFixture::WaitFor(const std::function<bool()>& done, int timeoutMs, const char* what) {
    ASSERT_TRUE(PumpUntil(done, timeoutMs)) << "timed out waiting for " << what;
}

void GuiFixture::Click(int id) {
    // Sent, not posted: this returns after the button's handler has finished. If the click opens a
    // modal box, a DialogCloser must already be running.
    SendMessageW(Ctl(id), BM_CLICK, 0, 0);
    Pump(20);
}

void GuiFixture::Focus(int id) {
    // TRUE marks the first parameter as a control handle. Going through the dialog also keeps its
    // default button in step, which a bare SetFocus would not.
    SendMessageW(window_->Window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Ctl(id)), TRUE);
    Pump(20);
}

void GuiFixture::TypeChars(int id, const std::wstring& chars) {
    Focus(id);
    for (wchar_t c : chars) {
        PostMessageW(Ctl(id), WM_CHAR, c, 1);
    }
    Pump(50);
}

void GuiFixture::PressEnter(int id) {
    Focus(id);
    // Posted, as the keyboard does, so the dialog's loop gives Enter its meaning.
    PostMessageW(Ctl(id), WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(Ctl(id), WM_KEYUP, VK_RETURN, 0xC0000001);
    Pump(20);
}

void GuiFixture::DoubleClickRow(int listId, int row) {
    HWND list = Ctl(listId);
    POINT point{};
    if (row >= 0) {
        RECT bounds{};
        // The message reads the wanted rectangle kind from `left` before overwriting the
        // structure.
        bounds.left = LVIR_BOUNDS;
        SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&bounds));
        point = {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    } else {
        RECT client{};
        GetClientRect(list, &client);
        // Lies below the last row as long as the rows do not fill the list: a 400 by 200 client
        // area gives (100, 195).
        point = {client.right / 4, client.bottom - 5};
    }
    // The dialog hit-tests where the cursor was when the click was queued.
    POINT screen = point;
    ClientToScreen(list, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM at = MAKELPARAM(point.x, point.y);
    // Windows reports a double-click as down, up, double-click, up.
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    Pump(100);
}

std::wstring GuiFixture::TextOf(int id) const {
    wchar_t buffer[4096] = {};
    GetWindowTextW(Ctl(id), buffer, 4096);
    return buffer;
}

std::string GuiFixture::Cell(int listId, int row, int column) const {
    return window_->GetCellText(listId, row, column);
}

// Binary mode keeps line endings as written; a missing file reads as an empty string.
std::string GuiFixture::ConfigText() const {
    std::ifstream file(folder_ / "config.ini", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Listeners::Listeners() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
}

Listeners::~Listeners() {
    for (auto s : sockets_) {
        closesocket(static_cast<SOCKET>(s));
    }
    WSACleanup();
}

void Listeners::Listen(const std::string& address, int port) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(s, INVALID_SOCKET);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<u_short>(port));
    inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    const BOOL reuse = TRUE;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << address << ":" << port;
    // No accept is needed: the system completes connections itself and queues them.
    ASSERT_EQ(listen(s, 16), 0);
    sockets_.push_back(static_cast<unsigned long long>(s));
}

// The fields set by the constructor are filled before the thread starts and not changed
// afterwards. Found is used on that thread alone, and the two atomics carry signals between the
// threads.
struct DialogCloser::State {
    std::wstring Title;
    std::wstring WindowClass;
    HWND Except = nullptr;
    std::function<void(HWND)> Act;
    std::atomic<bool> Stop{false};
    std::atomic<bool> Acted{false};
    std::thread Thread;
    HWND Found = nullptr;
};

namespace {

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM param) {
    auto* state = reinterpret_cast<DialogCloser::State*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    if (process != GetCurrentProcessId() || hwnd == state->Except ||
        className != state->WindowClass || !IsWindowVisible(hwnd)) {
        return TRUE;
    }
    // Read last because, within one process, this sends a message to the window's thread and waits
    // for the answer.
    wchar_t title[256] = {};
    GetWindowTextW(hwnd, title, 256);
    if (!state->Title.empty() && state->Title != title) {
        return TRUE;
    }
    state->Found = hwnd;
    return FALSE;
}

}  // namespace

DialogCloser::DialogCloser(std::wstring title, HWND except, std::function<void(HWND)> act,
                           std::wstring windowClass)
    : state_(std::make_shared<State>()) {
    state_->Title = std::move(title);
    state_->WindowClass = std::move(windowClass);
    state_->Except = except;
    state_->Act = std::move(act);
    state_->Thread = std::thread([state = state_.get()] {
        while (!state->Stop) {
            state->Found = nullptr;
            EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(state));
            if (state->Found != nullptr) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                // Runs on the closer's thread, not the window's. Acted is set once it has
                // returned, and the thread then ends, so one closer handles one window.
                state->Act(state->Found);
                state->Acted = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

DialogCloser::~DialogCloser() {
    state_->Stop = true;
    // Waits for a running act to finish; without a match the thread sees Stop after its 50 ms
    // sleep. The join must precede the release of the state, which the thread holds by raw
    // pointer.
    state_->Thread.join();
}

bool DialogCloser::Acted() const {
    return state_->Acted;
}

// Covers direct children in z-order, cutting each text at 511 characters; children "OK" and
// "Saved" give "OK|Saved|".
std::wstring ChildTexts(HWND window) {
    std::wstring texts;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[512] = {};
        GetWindowTextW(child, text, 512);
        texts += text;
        texts += L"|";
    }
    return texts;
}

}  // namespace quenlor::wintest
