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
    // 读取: the result list's menu reads the first selected row's box with its recognised
    // model; the button beside the write reads the target with the chosen model.
    virtual void OnReadSelectedBox() = 0;
    virtual void OnReadTargetBox() = 0;
    // Any change of the serial field, the box address or the model.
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

    // The serial list: a path confirmed in its field (Enter, leaving the field), chosen with
    // the browse box, or read again.
    virtual void OnImportPathConfirmed() = 0;
    virtual void OnSerialListChosen(const std::string& path) = 0;
    // Files a file box must not list (nor open to tell their type): the ledger's and its spool.
    virtual std::vector<std::string> FilesNotToList() const = 0;
    virtual void OnReloadSerialList() = 0;

    // The lists' context menu (kIdResultList or kIdSerialList): its entries for the rows and
    // the selection now, and the one the operator chose.
    virtual void OnCopyRows(int listId) = 0;
    virtual void OnExportCsv() = 0;
    virtual std::vector<MenuEntry> ListMenu(int listId) = 0;
    virtual void OnListMenuEntry(int listId, int command) = 0;

    virtual void OnBatchBurn() = 0;
    // The close box or Esc: true when the view should close now (the controller is shut down
    // then).
    virtual bool RequestClose() = 0;
    // Cuts every worker off from the view; idempotent.
    virtual void Shutdown() = 0;

    // The board and the ledger page. A view attaches its board when it shows one (null
    // detaches): it is drawn whole at once.
    virtual void AttachBoard(BoardView* board) = 0;
    virtual void OnStationSwitch() = 0;
    virtual void OnTilePicked(const std::string& address) = 0;
    // The tile's menu entry (ShownTile::RetryEntry) chosen.
    virtual void OnTileRetry(const std::string& address) = 0;
    virtual void OnClearBoard() = 0;
    virtual void OnLedgerFilter(const LedgerFilter& filter) = 0;
    virtual void OnLedgerExport() = 0;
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
