#pragma once
// The passive side of the main window: what the dialog's logic (CQuenlorDlg) asks of a
// toolkit. The Qt window and the native Win32 window both implement it; neither holds any
// logic of its own beyond drawing, hit-testing and forwarding events to the controller.
//
// Every call except RunOnUiThread is made on the window's thread. Texts are UTF-8 and are
// always shown as plain text, never interpreted as markup.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quenlor::ui {

// Control ids of dialog template 102.
enum ControlId : int {
    kIdSingleIp = 1000,  // radio "单 IP", starts the mode group
    kIdMultiIp = 1001,   // radio "多 IP"
    kIdStartAddress = 1002,
    kIdEndAddress = 1003,
    kIdPort5555 = 1004,  // the three port check boxes are read by nothing
    kIdPort5888 = 1005,
    kIdPort30016 = 1006,
    kIdTimeOut = 1008,
    kIdScanProgress = 1009,
    kIdResultList = 1011,
    kIdModelCombo = 1013,
    kIdSerialList = 1014,
    kIdSerialField = 1016,
    kIdWriteButton = 1017,
    kIdResetButton = 1018,
    kIdBoxAddress = 1021,
    kIdImportPath = 1023,
    kIdScanButton = 1026,
    kIdRebootCheck = 1027,
    kIdStbOnlyCheck = 1028,
    kIdSwitchMode = 1030,  // radio "交换机"
};

// Controls the views add outside template 102: the status bar's three fields under the dialog
// and the serial field's counter. They show text only (SetText).
enum ExtraControlId : int {
    kIdStatusScan = 2001,     // the scan's progress, then its result; a batch's counters
    kIdStatusTarget = 2002,   // what the write button would burn, and where
    kIdStatusOutcome = 2003,  // the last outcome with its time
    kIdSerialCounter = 2004,  // "n/32" beside the serial field
    // A banner across the form while the window waits for boxes to finish before it closes;
    // hidden while empty.
    kIdClosingNotice = 2005,
};

enum class MessageKind {
    Info,     // the dialog's own boxes: an information box with one OK button
    Warning,  // a write that did not succeed: the warning icon
    Stop,     // a file error: a stop icon
};

// One line of a list's context menu as the controller hands it over (DialogHandlers::ListMenu):
// the view draws the lines in order, greys an entry that is not enabled, and forwards the
// chosen command to DialogHandlers::OnListMenuEntry.
struct MenuEntry {
    int Command = 0;   // a ListMenuCommand; kMenuSeparator draws a line and nothing else
    std::string Text;  // after a tab, the key that does the same outside the menu: "复制\tCtrl+C"
    bool Enabled = false;
};

// The lists' menu commands. The numbers are what the Win32 menu returns: never 0 for an entry,
// as 0 there is a menu closed without a choice.
enum ListMenuCommand : int {
    kMenuSeparator = 0,
    kMenuCopy = 1,           // 复制: the selected rows
    kMenuExportCsv,          // 导出 CSV...: the whole scan
    kMenuReload,             // 重新载入列表: the serial list's file read again
    kMenuBatchBurn,          // 批量烧写
    kMenuRead,               // 读取: the first selected row's box
    kMenuBoard,              // 看板: the view's board
    kMenuLedger,             // 烧写记录: the view's ledger page
    kMenuReleaseHeld = 101,  // 释放: a held serial back to the pool
    kMenuRetireHeld = 102,   // 作废: a held serial out of the pool for good
};

// The pages beside the classic form: tabs in the Qt window, windows of their own in Win32.
enum class BenchPage {
    Board,   // 看板
    Ledger,  // 烧写记录, read again as it opens
};

// The four numbers of an IP address control, first number first, each 0..255.
using AddressNumbers = std::array<int, 4>;

// How a state cell stands out from the centred data beside it: left-aligned in its colours,
// with its whole text (and the raw detail behind it) on hover.
struct CellLook {
    std::uint32_t Background = 0xFFFFFF;  // 0xRRGGBB
    std::uint32_t Text = 0x000000;
    std::string Hover;
};

struct ListColumn {
    std::string Title;
    int WidthPx = 0;  // centred text in every column
};

class DialogView {
  public:
    virtual ~DialogView() = default;

    // Edit fields (1008, 1016, 1023), the scan button's caption and the extra texts.
    virtual std::string GetText(int id) = 0;
    // Programmatic text raises no change event. In the serial field (1016) it is the
    // program's fill (a pick, the next serial of the list): the operator's next typed or pasted
    // text replaces it whole, so a scanner's burst after a fill is the serial and nothing else;
    // an edit of the operator's own (a deletion, say) makes the text the operator's. The field
    // never drops a typed character: a 33rd is kept, and the write refuses the serial.
    virtual void SetText(int id, const std::string& text) = 0;

    // Check boxes and radio buttons.
    virtual bool IsChecked(int id) = 0;
    virtual void SetChecked(int id, bool checked) = 0;

    // IP address controls: a blank part reads as 0.
    virtual AddressNumbers GetAddress(int id) = 0;
    virtual void SetAddress(int id, const AddressNumbers& numbers) = 0;
    // Blank parts, which read as 0.0.0.0: no box chosen.
    virtual void ClearAddress(int id) = 0;

    virtual void SetVisible(int id, bool visible) = 0;
    virtual void SetFocus(int id) = 0;

    // Combo box: insertion at a position keeps the given order; selection -1 is none.
    virtual void InsertComboItem(int id, int index, const std::string& text) = 0;
    virtual int GetComboSelection(int id) = 0;
    virtual void SetComboSelection(int id, int index) = 0;  // raises no change event

    // List views in report form: full-row selection, grid lines, several rows selectable.
    // Row indexes are the rows as shown (after any sort the operator chose).
    virtual void SetListColumns(int id, const std::vector<ListColumn>& columns) = 0;
    virtual void DeleteAllRows(int id) = 0;
    virtual void InsertRow(int id, int index, const std::string& firstColumnText) = 0;
    virtual void SetCellText(int id, int row, int column, const std::string& text) = 0;
    // An empty text for a cell that does not exist. For the views' own use: the controller
    // keeps its rows as data and reads no cell back.
    virtual std::string GetCellText(int id, int row, int column) = 0;
    // The number the row shown at `row` was inserted with (its first column, which stays with
    // the row when the operator sorts); -1 for no such row.
    virtual int RowKeyAt(int id, int row) = 0;
    virtual int RowCount(int id) = 0;
    // After SetCellText: the cell's look, until its text is set again.
    virtual void SetCellLook(int id, int row, int column, const CellLook& look) = 0;
    // The selected rows, top to bottom.
    virtual std::vector<int> SelectedRows(int id) = 0;
    // Every column as wide as the wider of its title and its widest cell.
    virtual void FitColumns(int id) = 0;

    virtual void SetClipboardText(const std::string& text) = 0;
    // A save-file box suggesting the name; empty when the operator cancels.
    virtual std::string AskSavePath(const std::string& suggestedName) = 0;

    // Progress bar 1009, as the common control's messages work.
    virtual void SetProgressRange(int id, int minimum, int maximum) = 0;
    virtual void SetProgressStep(int id, int step) = 0;
    virtual void StepProgress(int id) = 0;
    virtual void SetProgressPos(int id, int position) = 0;

    // A modal box with the application's title and an OK button; returns once it is closed.
    // Events posted with RunOnUiThread may run while it is open.
    virtual void ShowMessage(const std::string& text, MessageKind kind) = 0;

    // A modal question with Yes and No buttons; true for Yes. No is the default button: Enter
    // alone never burns, overwrites, releases or retires. Events posted with RunOnUiThread may
    // run while it is open.
    virtual bool AskYesNo(const std::string& text) = 0;

    // Brings the board or the ledger page before the operator: the Qt window switches to its
    // tab; the Win32 window opens that page's window, or raises it when it is open already.
    virtual void ShowBenchPage(BenchPage page) = 0;

    // Selects exactly this row of a list view and scrolls it into sight.
    virtual void SelectRow(int id, int row) = 0;

    // While busy the window takes no input (the close box and Esc still end the program) but
    // keeps repainting and shows that a write is under way.
    virtual void SetBusy(bool busy) = 0;

    // Closes the window as its close box does; the view asks OnCloseRequested first, as for
    // the operator's close.
    virtual void CloseWindow() = 0;

    // Thread-safe: queues the task to run later on the window's thread. Tasks still queued
    // when the window is destroyed are dropped.
    virtual void RunOnUiThread(std::function<void()> task) = 0;
};

}  // namespace quenlor::ui
