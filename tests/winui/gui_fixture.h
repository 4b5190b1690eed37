#pragma once
// Drives the real Win32 dialog the way an operator's input reaches it: window messages,
// key presses and double-clicks at a row's position, pumped through the dialog's own loop.
// Each test runs in a fresh working folder of its own (config.ini lives there), and message
// boxes are recorded instead of shown.
#include <winsock2.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/win32/quenlor_window.h"

namespace quenlor::wintest {

struct ShownMessage {
    std::string Text;
    ui::MessageKind Kind;
};

class GuiFixture : public ::testing::Test {
  protected:
    void TearDown() override;

    // Creates and shows the dialog over the system's services, as quenlor.exe does, in a
    // fresh working folder.
    void SetUp() override;
    HWND Ctl(int id) const { return window_->Control(id); }
    ui::win32::QuenlorWindow& Window() { return *window_; }
    // Closes the window and starts it again in the same folder, as an operator restarting
    // the program: what config.ini says is read anew.
    void Reopen();

    void Pump(int ms);
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
    // Asserting forms report what was waited for.
    void WaitFor(const std::function<bool()>& done, int timeoutMs, const char* what);

    void Click(int id);
    void Focus(int id);
    void TypeChars(int id, const std::wstring& chars);
    void PressEnter(int id);
    // A double-click at the centre of a row, or at a point below the last row for row -1.
    void DoubleClickRow(int listId, int row);

    // The result list as a scan that found these boxes leaves it (number, address, port,
    // equipment, build id, model each), without probing anything.
    void ListRows(const std::vector<std::vector<std::string>>& rows);

    std::wstring TextOf(int id) const;
    std::string Cell(int listId, int row, int column) const;
    std::string ConfigText() const;
    const std::vector<ShownMessage>& Messages() const { return messages_; }

    std::filesystem::path folder_;

  private:
    void Open();
    std::filesystem::path previous_;
    std::unique_ptr<ui::win32::QuenlorWindow> window_;
    // The system's scan, or the rows ListRows gives while it runs.
    std::shared_ptr<std::vector<DeviceRecord>> listed_ =
        std::make_shared<std::vector<DeviceRecord>>();
    std::vector<ShownMessage> messages_;
};

// Listening TCP sockets on 127.x addresses: a connection attempt to them succeeds.
class Listeners {
  public:
    Listeners();
    ~Listeners();
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;
    void Listen(const std::string& address, int port);

  private:
    std::vector<unsigned long long> sockets_;
};

// Waits on its own thread for a top-level window of class `windowClass` (a dialog unless
// told) of this process titled `title` (any title when empty) other than `except`, runs `act`
// on it and reports what it did.
class DialogCloser {
  public:
    DialogCloser(std::wstring title, HWND except, std::function<void(HWND)> act,
                 std::wstring windowClass = L"#32770");
    ~DialogCloser();
    bool Acted() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

// The texts of a window's children (a message box's text and buttons), each followed by "|".
std::wstring ChildTexts(HWND window);

}  // namespace quenlor::wintest
