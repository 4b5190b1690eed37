#pragma once
// The main window as a native Win32 dialog: template 102 from the resources, the common
// controls' own messages, and the passive view the controller drives (and reaches through
// DialogHandlers).
// Modeless, so the application's loop and a test's loop run it alike; IsDialogMessage in
// that loop gives Tab, Enter (the default button 1017) and Esc their dialog meaning.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ui/anchor_layout.h"
#include "ui/dialog_services.h"
#include "ui/dialog_view.h"
#include "ui/win32/ui_task_queue.h"

namespace quenlor::ui {
class DialogHandlers;
}

namespace quenlor::ui::win32 {

class BenchWindows;

class QuenlorWindow final : public DialogView {
  public:
    using MessageHandler = std::function<void(const std::string& text, MessageKind kind)>;
    using SavePathHandler = std::function<std::string(const std::string& suggestedName)>;
    // The same two windows from the system menu: below 0xF000, the low four bits clear.
    static constexpr UINT kSysMenuBoard = 0x0110;
    static constexpr UINT kSysMenuLedger = 0x0120;

    explicit QuenlorWindow(DialogServices services);
    ~QuenlorWindow() override;
    QuenlorWindow(const QuenlorWindow&) = delete;
    QuenlorWindow& operator=(const QuenlorWindow&) = delete;

    // Creates the dialog from template 102 in `instance`'s resources and shows it. With
    // quitOnDestroy the thread's message loop is told to end when the window goes.
    bool Create(HINSTANCE instance, bool quitOnDestroy);
    HWND Window() const { return hwnd_; }
    HWND Control(int id) const { return GetDlgItem(hwnd_, id); }
    DialogHandlers& Controller() { return *controller_; }
    // The board and the ledger page's windows (bench_windows.h), opened from the menus.
    BenchWindows& Bench() { return *bench_; }
    // Replaces the modal message box, for tests and tools that must not block.
    void SetMessageHandler(MessageHandler handler) { messageHandler_ = std::move(handler); }
    // Replaces the save-file box, likewise.
    void SetSavePathHandler(SavePathHandler handler) { savePathHandler_ = std::move(handler); }
    // A command of a list's context menu (a ListMenuCommand), as the menu forwards it.
    void RunListCommand(int listId, unsigned command);
    // Replaces the modal yes/no box in the same way.
    void SetQuestionHandler(std::function<bool(const std::string&)> handler) {
        questionHandler_ = std::move(handler);
    }
    // The dialog's keyboard handling; true when msg was taken.
    bool PreTranslate(MSG& msg);
    const std::wstring& Title() const { return title_; }

    std::string GetText(int id) override;
    void SetText(int id, const std::string& text) override;
    bool IsChecked(int id) override;
    void SetChecked(int id, bool checked) override;
    AddressNumbers GetAddress(int id) override;
    void SetAddress(int id, const AddressNumbers& numbers) override;
    void ClearAddress(int id) override;
    void SetVisible(int id, bool visible) override;
    void SetFocus(int id) override;
    void InsertComboItem(int id, int index, const std::string& text) override;
    int GetComboSelection(int id) override;
    void SetComboSelection(int id, int index) override;
    void SetListColumns(int id, const std::vector<ListColumn>& columns) override;
    void DeleteAllRows(int id) override;
    void InsertRow(int id, int index, const std::string& firstColumnText) override;
    void SetCellText(int id, int row, int column, const std::string& text) override;
    std::string GetCellText(int id, int row, int column) override;
    int RowKeyAt(int id, int row) override;
    int RowCount(int id) override;
    std::vector<int> SelectedRows(int id) override;
    void FitColumns(int id) override;
    void SetClipboardText(const std::string& text) override;
    std::string AskSavePath(const std::string& suggestedName) override;
    void SetProgressRange(int id, int minimum, int maximum) override;
    void SetProgressStep(int id, int step) override;
    void StepProgress(int id) override;
    void SetProgressPos(int id, int position) override;
    void ShowMessage(const std::string& text, MessageKind kind) override;
    bool AskYesNo(const std::string& text) override;
    void ShowBenchPage(BenchPage page) override;
    void SelectRow(int id, int row) override;
    void SetBusy(bool busy) override;
    void CloseWindow() override;
    void RunOnUiThread(std::function<void()> task) override;
    void SetCellLook(int id, int row, int column, const CellLook& look) override;
    // The look of a cell as last set, for tests; nothing when it has none.
    std::optional<CellLook> CellLookAt(int id, int row, int column) const;

  private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInit();
    void OnCommand(int id, int code);
    bool OnNotify(const NMHDR& header);
    bool PaintIconic();
    void Close();
    void RunQueuedTasks();
    void BrowseForList();
    int RowAtMessagePos(HWND list) const;
    // quenlor_window_console.cpp: the additions around the template.
    void AddConsoleControls();
    bool SetStatusText(int id, const std::wstring& text);
    bool OnListOrPathKey(const MSG& msg);
    void ShowListMenu(HWND list, LPARAM at);
    // quenlor_window_size.cpp: the sizing frame, the smallest size, the controls' places.
    void MakeResizable();
    void OnMinMaxInfo(MINMAXINFO& info) const;
    void PlaceForSize(int width, int height);
    void OpenLargerThanSmallest();
    // quenlor_window_notice.cpp: the closing banner across the form.
    void AddClosingNotice();
    void ShowClosingNotice(const std::wstring& text);
    void PlaceClosingNotice();
    bool OnNoticeColour(HDC dc, HWND control, INT_PTR& brush) const;
    // quenlor_window_looks.cpp: the state cells' colours and the row's tip.
    bool OnListCustomDraw(NMLVCUSTOMDRAW& draw, LRESULT& result) const;
    bool OnListInfoTip(NMLVGETINFOTIPW& tip) const;
    void ForgetLook(int id, int row, int column);
    // A row's looks follow its number (column 0), which stays with it when the list is sorted.
    std::wstring RowKey(int id, int row) const;

    HWND hwnd_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    HFONT noticeFont_ = nullptr;
    HBRUSH noticeBrush_ = nullptr;
    std::wstring title_;
    bool quitOnDestroy_ = false;
    bool busy_ = false;
    bool settingText_ = false;
    HWND focusBeforeBusy_ = nullptr;
    std::vector<HWND> disabledWhileBusy_;
    MessageHandler messageHandler_;
    SavePathHandler savePathHandler_;
    std::array<HWND, 2> statusBars_{};  // the target line; the scan and the last outcome
    std::map<int, std::wstring> statusTexts_;
    std::map<std::tuple<int, std::wstring, int>, CellLook> looks_;  // (list, row's number, column)
    std::function<bool(const std::string&)> questionHandler_;
    struct Anchored {
        HWND Control;
        Box At;  // in the smallest arrangement, client pixels
        Follow How;
    };
    std::vector<Anchored> anchored_;  // the controls that follow the window's growth
    SIZE smallestClient_{};
    SIZE smallestFrame_{};
    int placedWidth_ = 0;
    UiTaskQueue tasks_;
    std::unique_ptr<DialogHandlers> controller_;  // ends before the window's state
    std::unique_ptr<BenchWindows> bench_;         // detaches from the controller before it ends
};

}  // namespace quenlor::ui::win32
