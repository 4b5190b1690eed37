#pragma once
// The main dialog's logic, free of any toolkit: members, data exchange and every handler.
// A view (Qt or Win32) reaches it only through DialogHandlers (ui/dialog_handlers.h) and is
// driven through DialogView and BoardView; only the tests and the place that wires a window
// include this header. One file per thing the operator does, in controller/: scan, write,
// read, batch, station, board, close, rows (the two lists' data), lists, ledger, held, menus,
// export, status, ledger_page.
//
// Threads: every handler runs on the window's thread. The scan's events come from the
// scanner's worker and are posted to the window's thread; the burn runs on a thread of its
// own while the view is busy, and its outcome is shown on the window's thread. Shutdown()
// (also run by the destructor) makes sure no callback reaches the view afterwards.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_burn.h"
#include "discovery/scan_plan.h"
#include "station/station.h"
#include "ui/board_view.h"
#include "ui/dialog_handlers.h"
#include "ui/dialog_services.h"
#include "ui/dialog_view.h"
#include "ui/ledger_page.h"
#include "ui/list_rows.h"
#include "ui/window_state.h"
#include "ui/window_texts.h"

namespace quenlor::ui {

struct DialogWorkers;

// A box's state on the board after a batch finished with it, and the line its tile shows.
TileState TileStateOf(batch::BoxState state);
std::string TileWordsOf(const batch::BoxResult& box);

class CQuenlorDlg final : public DialogHandlers {
  public:
    CQuenlorDlg(DialogView& view, DialogServices services);
    ~CQuenlorDlg();
    CQuenlorDlg(const CQuenlorDlg&) = delete;
    CQuenlorDlg& operator=(const CQuenlorDlg&) = delete;

    // The handlers, each on the window's thread, as DialogHandlers describes them.
    void OnInitDialog() override;
    void OnModeChanged() override;
    void OnReset() override;
    void OnRebootClicked() override;
    void OnStbOnlyClicked() override;
    void OnScan() override;
    void OnWriteSerial() override;
    void OnResultPicked(int row) override;
    void OnSerialPicked(int row) override;
    void OnReadSelectedBox() override;
    void OnReadTargetBox() override;
    void OnFormChanged() override;
    void OnSerialFieldSet(const std::string& text) override;
    bool OnSerialTyping() override;
    void OnSerialEdited() override;
    void OnImportPathConfirmed() override;
    void OnSerialListChosen(const std::string& path) override;
    std::vector<std::string> FilesNotToList() const override;
    void OnReloadSerialList() override;
    void OnCopyRows(int listId) override;
    void OnExportCsv() override;
    std::vector<MenuEntry> ListMenu(int listId) override;  // controller/menus.cpp
    void OnListMenuEntry(int listId, int command) override;
    void OnBatchBurn() override;
    bool RequestClose() override;  // controller/close.cpp
    void Shutdown() override;
    void AttachBoard(BoardView* board) override;
    void OnStationSwitch() override;  // controller/station.cpp
    void OnTilePicked(const std::string& address) override;
    void OnTileRetry(const std::string& address) override;
    void OnClearBoard() override;
    void OnLedgerFilter(const LedgerFilter& filter) override;  // controller/ledger_page.cpp
    void OnLedgerExport() override;
    void OnHeldSettle(const std::string& serial, bool retire) override;
    WindowState State() const override { return state_; }

    // The close box or Esc: true when the window may close now (RequestClose without the
    // shutdown).
    bool OnCloseRequested();

    void ApplyScanMode();
    void ComputeScanRange();
    // Data exchange: controls into members (reading) and members into controls (loading).
    void ReadControls();
    void LoadControls();

    const BenchBoard& Board() const { return board_; }
    // The scan's rows in the scan's order.
    const std::vector<ResultRow>& Results() const { return results_; }

    // Members of the dialog, as the data exchange fills them.
    quenlor::ScanRange ScanRange;
    std::uint32_t StartAddressValue = 0;
    std::uint32_t EndAddressValue = 0;
    std::uint32_t BoxAddressValue = 0;
    std::string TimeOutText;
    std::string SerialText;
    bool RebootAfterWrite = false;
    bool ParallelProbe = false;    // from the settings only, as VerifyAfterWrite
    bool VerifyAfterWrite = true;  // from the settings only: the window has no control for it
    bool StbOnlyChecked = false;
    int ScanModeChoice = 0;
    int StoredModelIndex = 0;

  private:
    void StartScan(std::vector<std::string> addresses, const ProbeOptions& options);
    void StopScan();
    void ShowScanProgress();
    void FinishScan(unsigned generation, bool stopped);
    // An operator's load shows a file error in a box and remembers the path; the start's
    // load of the remembered list does neither.
    void LoadSerialList(const std::string& path, bool byOperator);
    // Why the operator's file must not be read or written here (one of the ledger's own
    // files, which only the ledger may open in this process); empty when it may.
    std::string LedgerFileRefusalFor(const std::string& path) const;
    // The name the save box suggests: a workbook (.xlsx) where this build writes them, else
    // the CSV name given.
    std::string ExportName(const std::string& csvName) const;
    // Writes an export to the operator's file, a workbook when its name ends in .xlsx (and the
    // build writes them), else the CSV; empty when done, else why not.
    std::string SaveExport(const std::string& path, const std::string& csv,
                           const SheetTable& sheet);
    void ShowOutcome(const std::string& message, const std::string& detail);
    // The burn on its thread; with a ledger its box is guarded unless `overwrite`.
    void StartWrite(WriteRequest request, bool reuse, bool overwrite);
    // The write is over: Idle, or Restarting while its box restarts.
    void EndWrite();
    void FinishWrite(const WriteResult& result, const std::string& serial,
                     const std::string& address, bool recorded);
    // The guard stopped the burn (nothing sent, the serial given back): the operator decides
    // whether the new serial goes over the recorded one.
    void AskOverwrite(const WriteRequest& request, bool reuse, const ledger::LedgerRecord& earlier,
                      const std::string& boxId);
    // Says why, and is true, when a scan, a write (or its restart), a batch or a read runs:
    // none of them may start another write, batch or read.
    bool RefusedWhileBusy();
    // Says why, and is true, when no box or no model is chosen.
    bool RefusedWithoutTarget(const std::string& address, int modelIndex);
    // The serial field filled by the program (a pick, the next serial of the list), as the
    // pick tells it from a serial the operator typed.
    void FillSerialField(const std::string& text);
    // The box address field as an address, empty when no box is chosen.
    std::string TargetAddress();
    // The read (controller/read.cpp).
    void StartRead(const std::string& address, int modelIndex);
    void FinishRead(const std::string& address, int modelIndex, const BoxReading& reading);

    // The batch (controller/batch.cpp).
    // The row's state cell in the board's colours, the raw detail on hover.
    void ShowBatchState(int number, const std::string& text, TileState state,
                        const std::string& hover);
    void ShowBatchCounters();
    void FinishBatch(const std::vector<int>& numbers, const batch::BatchReport& report,
                     std::optional<long long> freeSerials);
    // The row the view shows at `row` (whatever the operator's sort), found by its number;
    // null for none.
    const ResultRow* ResultShownAt(int row);
    // Where the view shows the row with this number now; -1 when nowhere.
    int ShownRowOf(int number);
    void AddResultRow(int number, const DeviceRecord& record);
    // The serial list's rows (controller/rows.cpp): added at the end and drawn, a row's mark
    // drawn again, the row shown at `row` (null for none), all gone.
    void AddSerialRow(const std::string& line, ListMark mark);
    void ShowSerialMark(std::size_t index);
    const SerialRow* SerialRowAt(int row) const;
    void ClearSerialRows();

    // The ledger's part of the window (controller/ledger.cpp).
    void SayIfLedgerUnavailable();
    // Nothing when the ledger is not open or could not take the serials.
    std::optional<ledger::PoolImport> PoolAndMarkSerialRows(const std::vector<std::string>& lines);
    void MarkSerialRows();
    // The held serial of the serial list's one selected row marked 待处理, if any.
    std::optional<std::string> SelectedHeldSerial();
    void SettleHeld(const std::string& serial, bool retire);
    // False when the serial was burnt before and the operator does not want it burnt again.
    bool ConfirmReuse(const std::string& serial, bool& reuse);
    // Marks the serial's row and, after a success, moves to the next unused serial below it.
    // `moveToNext` false keeps the field as it is: the operator scanned the next label meanwhile.
    void AfterBurnInList(const std::string& serial, WriteOutcome outcome, bool moveToNext);
    bool LedgerOpen() const { return services_.Ledger && ledgerError_.empty(); }

    // The board (controller/board.cpp).
    void BoxStarted(const std::string& address, const std::string& port, const std::string& model,
                    const std::string& serial);
    void BoxFinished(const std::string& address, TileState state, const std::string& serial,
                     const std::string& words, const std::string& raw);
    void DrawBoard();
    void DrawCounters();
    // The pool's free serials on the board, red below PoolLowWarning; "-" without a pool.
    void ShowPoolCount();
    // Says once that adb was not found, and what to install, when its client cannot start.
    bool RefusedWithoutAdb();
    void ShowLedgerPage();
    // The station (controller/station.cpp).
    void FinishStation(bool poolRanOut, bool stopped);
    void ShowStationEvent(const station::StationEvent& event);
    // The close (controller/close.cpp): the banner with the number of boxes still burning,
    // empty once none is awaited.
    void ShowClosingNotice();
    int BurningBoxes() const;

    DialogView& view_;
    DialogServices services_;
    std::shared_ptr<DialogWorkers> workers_;
    WindowState state_ = WindowState::Idle;
    // The write's restart of its box, set by the burn's thread while the restart runs: the
    // write ends in Restarting while it does.
    std::shared_ptr<std::atomic<bool>> restart_;
    bool echoNoticeShown_ = false;
    bool descriptorNoticeShown_ = false;

    // The running scan, for the status bar; events of an earlier scan carry an older
    // generation and are dropped.
    unsigned scanGeneration_ = 0;
    std::vector<std::string> scanAddresses_;
    int scanSteps_ = 0;
    int scanRows_ = 0;
    std::chrono::steady_clock::time_point scanStarted_;

    // The running batch: its stop flag, shared with its thread, and its counters.
    std::shared_ptr<std::atomic<bool>> batchStop_;
    int batchSucceeded_ = 0;
    int batchFailed_ = 0;
    std::optional<long long> batchFree_;
    std::set<std::string> batchTold_;  // the boxes whose end reached the board
    int batchUnfinished_ = 0;          // boxes of the batch not finished yet, skipped ones aside
    int batchJobs_ = 0;                // boxes the batch burns at once
    // Boxes a closing batch still waits for: those under way when the close stopped it.
    int closingWait_ = 0;

    std::vector<ResultRow> results_;
    std::vector<SerialRow> serials_;  // the serial list, top to bottom as shown

    BenchBoard board_;
    BoardView* boardView_ = nullptr;
    int stationIntervalMs_ = station::kDefaultStationIntervalMs;
    int poolLowWarning_ = station::kDefaultPoolLowWarning;
    int stationAbsentRounds_ = station::kDefaultAbsentRounds;
    std::shared_ptr<std::atomic<bool>> stationStop_;
    std::shared_ptr<station::Station> station_;
    LedgerFilter ledgerFilter_;
    std::vector<ledger::LedgerRecord> ledgerShown_;

    std::string serialListPath_;  // the list last loaded (or tried)
    // What the program put into the serial field, tracked here alone: the serial a pick keeps
    // for the box picked (the field's text as the program last filled it), and whether the
    // operator's next typing replaces the text whole (the views report the field's changes:
    // OnSerialFieldSet, OnSerialTyping, OnSerialEdited).
    std::string filledSerial_;
    bool typingReplaces_ = false;
    // The serial of the write last started: still in the field, it waits for no other box.
    std::string writeSerial_;
    // A serial the operator scanned while a burn ran or no box was chosen: it belongs to the
    // box picked next, and that pick keeps it.
    std::string waitingSerial_;
    // The serial field's text when it last held exactly one whole serial: what a second label
    // scanned behind it is recognised by.
    std::string wholeSerialTyped_;
    std::string ledgerError_;
};

}  // namespace quenlor::ui
