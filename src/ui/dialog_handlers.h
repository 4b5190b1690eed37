#pragma once
// The door the views come in by: every handler a window calls on the controller, on the
// window's thread, and what it may ask of it. Beside it the views see only the passive
// interfaces they implement (DialogView, BoardView), the window's texts and plain data; the
// controller itself (CQuenlorDlg, quenlor_dlg.h) stays behind it.
#include <memory>
#include <string>
#include <vector>

#include "ui/board_view.h"
#include "ui/dialog_view.h"
#include "ui/ledger_page.h"
#include "ui/window_state.h"

namespace quenlor::ui {

struct DialogServices;

class DialogHandlers {
  public:
    virtual ~DialogHandlers() = default;

    virtual void OnInitDialog() = 0;
    virtual void OnModeChanged() = 0;  // single IP, multi IP or switch chosen
    virtual void OnReset() = 0;
    virtual void OnRebootClicked() = 0;
    virtual void OnStbOnlyClicked() = 0;
    virtual void OnScan() = 0;         // starts a scan, or stops the running one
    virtual void OnWriteSerial() = 0;  // the write button, also Enter
    // A pick in the result list: a double-click on a row, or Enter or Space on the
    // highlighted one; row -1 for none.
    virtual void OnResultPicked(int row) = 0;
    virtual void OnSerialPicked(int row) = 0;
    // 读取: what the box holds, with the ledger's account of its serial. The result list's
    // menu reads the first selected row's box with its recognised model; the button beside
    // the write reads the target with the chosen model.
    virtual void OnReadSelectedBox() = 0;
    virtual void OnReadTargetBox() = 0;
    // Any change of the serial field, the box address or the model: the counter and the
    // target line follow the form.
    virtual void OnFormChanged() = 0;
    // The serial field's fill, kept by the controller alone. The view showed a text of the
    // program's there (DialogView::SetText): the operator's next typing replaces it whole, so a
    // scanner's burst after a fill is the serial and nothing else.
    virtual void OnSerialFieldSet(const std::string& text) = 0;
    // The operator is about to type or paste into the field: true when that replaces its text
    // whole; the text is the operator's from then on.
    virtual bool OnSerialTyping() = 0;
    // An edit of the operator's own in the field (typed, pasted, deleted).
    virtual void OnSerialEdited() = 0;

    // The serial list: loaded when a path is confirmed in its field (Enter, leaving the
    // field), chosen with the browse box, or read again with the reload action; never while
    // typing.
    virtual void OnImportPathConfirmed() = 0;
    virtual void OnSerialListChosen(const std::string& path) = 0;
    // Files a file box must not list (nor open to tell their type): the ledger's and its spool.
    virtual std::vector<std::string> FilesNotToList() const = 0;
    virtual void OnReloadSerialList() = 0;

    // The lists' context menu: the selected rows as tab-separated lines on the clipboard; the
    // whole result list as the scan's CSV into a file the operator chooses.
    virtual void OnCopyRows(int listId) = 0;
    virtual void OnExportCsv() = 0;
    // The whole context menu of a list (kIdResultList or kIdSerialList) for its rows and the
    // selection the view reports now, top to bottom.
    virtual std::vector<MenuEntry> ListMenu(int listId) = 0;
    // The entry the operator chose from that menu; one the menu does not offer enabled now
    // does nothing. 释放 and 作废 ask first (default No), then tell the ledger.
    virtual void OnListMenuEntry(int listId, int command) = 0;

    // The batch burn over the selected rows of the result list, or all of them when none is
    // selected: each recognised box with the next free serial of the pool, several at once.
    virtual void OnBatchBurn() = 0;
    // The close box or Esc: true when the view should close now, the controller shut down.
    // While a burn, a batch or the station runs it asks first (default No). During a batch or
    // the station the first yes stops it and closes the window once the running boxes are
    // finished and recorded, the banner saying how many it waits for; a second yes closes at
    // once, ending their adb calls (each box is still recorded, as failed).
    virtual bool RequestClose() = 0;
    // Stops the scan, cuts every worker off from the view and waits a short while for a
    // running burn or restart; one that takes longer is left to finish on its own, keeping
    // alive what it uses. Idempotent.
    virtual void Shutdown() = 0;

    // The board and the ledger page. A view attaches its board when it shows one (null
    // detaches): it is drawn whole at once.
    virtual void AttachBoard(BoardView* board) = 0;
    // The station switch: watches the form's range and burns each box that arrives, once.
    virtual void OnStationSwitch() = 0;
    // A click on a tile: its detail shown, its alarm silenced.
    virtual void OnTilePicked(const std::string& address) = 0;
    // The tile's menu entry (ShownTile::RetryEntry): a failed box of the station's burnt again
    // at the next round.
    virtual void OnTileRetry(const std::string& address) = 0;
    // Every tile gone and the counters at zero; refused while boxes burn.
    virtual void OnClearBoard() = 0;
    // The ledger page was opened, or its filters changed: read and shown again.
    virtual void OnLedgerFilter(const LedgerFilter& filter) = 0;
    // The shown records as CSV with a byte-order mark into a file the operator chooses.
    virtual void OnLedgerExport() = 0;
    // 释放 or 作废 of a held serial from the ledger page: asks first, as the serial list does.
    virtual void OnHeldSettle(const std::string& serial, bool retire) = 0;

    // What the window does now.
    virtual WindowState State() const = 0;
    bool ScanRunning() const { return State() == WindowState::Scanning; }
    bool WriteRunning() const { return State() == WindowState::Writing; }
    bool RestartRunning() const { return State() == WindowState::Restarting; }
    bool BatchRunning() const { return BatchRuns(State()); }
    bool ReadRunning() const { return State() == WindowState::Reading; }
    bool StationRunning() const { return StationRuns(State()); }
};

// The controller behind a view: how a window that is given its services wires itself.
std::unique_ptr<DialogHandlers> MakeDialogController(DialogView& view, DialogServices services);

}  // namespace quenlor::ui
