#pragma once
// The main dialog's logic, free of any toolkit: members, data exchange and every handler.
// A view (Qt or Win32) forwards its events here and is driven through DialogView.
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
#include "quenlor_version.h"
#include "station/station.h"
#include "ui/board_view.h"
#include "ui/dialog_services.h"
#include "ui/dialog_view.h"
#include "ui/ledger_page.h"

namespace quenlor::ui {

struct DialogWorkers;

// Both views' title bar: the operator sees which version runs on the bench.
inline constexpr const char* kWindowTitle = "Quenlor 机顶盒串号烧写 " QUENLOR_VERSION;
inline constexpr const char* kMsgScanRunning = "正在扫描,请稍候";
inline constexpr const char* kMsgWriteRunning = "正在烧写,请稍候";
inline constexpr const char* kMsgBatchRunning = "正在批量烧写,请稍候";
inline constexpr const char* kMsgBatchNeedsPool =
    "批量烧写需要串号池：烧写记录不可用，或它不保存串号池。";
inline constexpr const char* kMsgBatchNoBoxes = "列表中没有可烧写的机顶盒，请先扫描。";
inline constexpr const char* kMsgBatchStopping = "正在停止批量烧写…";
inline constexpr const char* kBatchCaption = "批量烧写";
inline constexpr const char* kBatchRunningState = "烧写中";
inline constexpr const char* kMsgModelUnknown = "设备未识别,请手动选择设备型号!";
// A write or a read needs a box and its model; after a success the box is no longer chosen.
inline constexpr const char* kMsgNoTarget = "未选机顶盒：请双击扫描结果中的机顶盒";
inline constexpr const char* kMsgNoModel = "请选择机顶盒型号";
inline constexpr const char* kMsgReadRunning = "正在读取,请稍候";
inline constexpr const char* kMsgReadUnavailable = "本程序无法读取机顶盒";
inline constexpr const char* kMsgReadUnrecognised = "设备未识别：请双击它并选择型号后再读取";
inline constexpr const char* kReadCaption = "读取";
// What a scan could not do, said once in the window's life: the condition lasts as long as
// the program's rights and limits.
inline constexpr const char* kMsgEchoNotPermitted =
    "无法发送 ICMP 回显（缺少 CAP_NET_RAW 权限），已改为探测 ADB 端口 5555、5888、30016。"
    "修复：sudo setcap cap_net_raw+ep quenlor-echo（在 quenlor 旁或 /usr/libexec/quenlor）";
inline constexpr const char* kMsgOutOfDescriptors =
    "文件描述符不足，部分探测或 adb 调用未能进行，列表可能缺少机顶盒。";
// The second line under why config.ini was not read.
inline constexpr const char* kMsgSettingsDefaults = "本次使用默认设置，不会写入该文件。";
inline constexpr const char* kMsgLedgerPasswordInLocation =
    "config.ini 的 Ledger 含有数据库密码，其他用户可在 config.ini 和进程列表中看到。"
    "请把密码放入 ~/.pgpass（或 PGPASSFILE 指定的文件），或用 PGSERVICE 指定服务。";
inline constexpr const char* kMsgLedgerTlsUnchecked =
    "烧写记录服务器的证书未经核对，途中可被冒充：请在 Ledger 地址中加 sslmode=verify-full。";
inline constexpr const char* kMsgLedgerUnavailable = "烧写记录无法打开,烧写仍可进行,但不作记录:";
inline constexpr const char* kMsgNotRecorded = "本次烧写未记录（烧写记录不可用）";
inline constexpr const char* kMarkUnused = "未用";
inline constexpr const char* kMarkBurnt = "已烧写";
inline constexpr const char* kMarkFailed = "失败";
inline constexpr const char* kMarkInvalid = "无效";
// The pool holds the serial: a burn sent it to a box and failed (or never ended), so it may sit
// on that box. Only the operator's 释放 or 作废 settles it.
inline constexpr const char* kMarkHeld = "待处理";
inline constexpr const char* kReleaseCaption = "释放";
inline constexpr const char* kRetireCaption = "作废";
// The reasons the pool records with the operator's word from the window.
inline constexpr const char* kReleaseReason = "窗口释放";
inline constexpr const char* kRetireReason = "窗口作废";
inline constexpr const char* kOverwriteQuestionEnd = "。改写为新串号?";
inline constexpr const char* kMsgNotOverwritten = "未改写，未烧写";
// The result list's columns, in the one order the controller draws them.
enum ResultColumn : int {
    kColumnNumber = 0,  // the number the scan gave the row; it stays with the row when sorted
    kColumnAddress,
    kColumnPort,
    kColumnEquipment,
    kColumnBuildId,
    kColumnModel,
    kColumnState,  // each box's state in a batch
    kColumnBoxId,  // the box's hardware identity, narrow: the operator widens it to read it whole
};
inline constexpr int kResultStateColumn = kColumnState;
// The serial list's columns: its number, the serial as the list file gave it, and its mark
// (未用, 已烧写, 待处理...).
enum SerialColumn : int { kSerialColumnNumber = 0, kSerialColumnSerial, kSerialColumnMark };

// One row of the result list as the controller keeps it: what the scan found, and the
// batch's word on the box. The view only draws it.
struct ResultRow {
    int Number = 0;  // from 1; results_[Number - 1]
    DeviceRecord Record;
    std::string State;
};
inline constexpr const char* kScanCaption = "扫    描";
inline constexpr const char* kStopCaption = "停止";
inline constexpr const char* kCsvSuggestedName = "扫描结果.csv";
inline constexpr const char* kLedgerCsvSuggestedName = "烧写记录.csv";
inline constexpr const char* kMsgStationRunning = "工位模式运行中，请先停止";
inline constexpr const char* kMsgStationNeedsPool =
    "工位模式需要串号池：烧写记录不可用，或它不保存串号池。";
inline constexpr const char* kStationOnCaption = "开始工位模式";
inline constexpr const char* kStationOffCaption = "停止工位模式";

// A box's state on the board after a batch finished with it, and the line its tile shows.
TileState TileStateOf(batch::BoxState state);
std::string TileWordsOf(const batch::BoxResult& box);

class CQuenlorDlg {
  public:
    CQuenlorDlg(DialogView& view, DialogServices services);
    ~CQuenlorDlg();
    CQuenlorDlg(const CQuenlorDlg&) = delete;
    CQuenlorDlg& operator=(const CQuenlorDlg&) = delete;

    // Handlers, each on the window's thread.
    void OnInitDialog();
    void OnModeChanged();  // single IP, multi IP or switch chosen
    void OnReset();
    void OnRebootClicked();
    void OnStbOnlyClicked();
    void OnScan();         // starts a scan, or stops the running one
    void OnWriteSerial();  // the write button, also Enter
    // A pick in the result list: a double-click on a row, or Enter or Space on the
    // highlighted one; row -1 for none.
    void OnResultPicked(int row);
    void OnSerialPicked(int row);
    // 读取: what the box holds, with the ledger's account of its serial. The result list's
    // menu reads the first selected row's box with its recognised model; the button beside
    // the write reads the target with the chosen model.
    void OnReadSelectedBox();
    void OnReadTargetBox();
    // Any change of the serial field, the box address or the model: the counter and the
    // target line follow the form.
    void OnFormChanged();

    // The serial list: loaded when a path is confirmed in its field (Enter, leaving the field),
    // chosen with the browse box, or re-read with the reload action; never while typing.
    void OnImportPathConfirmed();
    void OnSerialListChosen(const std::string& path);
    // Files a file box must not list (nor open to tell their type): the ledger's and its spool.
    std::vector<std::string> FilesNotToList() const;
    void OnReloadSerialList();

    // The lists' context menu: the selected rows as tab-separated lines on the clipboard; the
    // whole result list as the scan's CSV into a file the operator chooses.
    void OnCopyRows(int listId);
    void OnExportCsv();
    // The whole context menu of a list (kIdResultList or kIdSerialList) for its rows and the
    // selection the view reports now, top to bottom (controller/menus.cpp).
    std::vector<MenuEntry> ListMenu(int listId);
    // The entry the operator chose from that menu; one the menu does not offer enabled now does
    // nothing. 释放 and 作废 ask first (default No), then tell the ledger.
    void OnListMenuEntry(int listId, int command);

    // The batch burn over the selected rows of the result list, or all of them when none is
    // selected: each recognised box with the next free serial of the pool, several at once.
    void OnBatchBurn();
    // The close box or Esc: true when the window may close now. While a burn, a batch or the
    // station runs it asks first (default No). During a batch or the station the first yes
    // stops it and closes the window once the running boxes are finished and recorded, the
    // banner saying how many it waits for; a second yes closes at once, ending their adb
    // calls (each box is still recorded, as failed).
    bool OnCloseRequested();
    // The close box or Esc, as both views handle it: OnCloseRequested, and when the window
    // may close, Shutdown. True when the view should close now.
    bool RequestClose();

    void AddSerialRow(int index, int number, const std::string& serial);
    void ApplyScanMode();
    void ComputeScanRange();

    // Data exchange: controls into members (reading) and members into controls (loading).
    void ReadControls();
    void LoadControls();

    bool ScanRunning() const { return scanRunning_; }
    bool WriteRunning() const { return writeRunning_; }
    bool RestartRunning() const { return restartRunning_; }
    bool BatchRunning() const { return batchRunning_; }
    bool ReadRunning() const { return readRunning_; }
    bool StationRunning() const { return stationRunning_; }

    // The bench board and the ledger page (controller/board.cpp, controller/ledger_page.cpp).
    // A view attaches its board when it shows one (null detaches): it is drawn whole at once.
    void AttachBoard(BoardView* board);
    // The station switch: watches the form's range and burns each box that arrives, once.
    void OnStationSwitch();
    // A click on a tile: its detail shown, its alarm silenced.
    void OnTilePicked(const std::string& address);
    // 重试 on a failed tile of the station's: burnt again at the next round.
    void OnTileRetry(const std::string& address);
    // Every tile gone and the counters at zero; refused while boxes burn.
    void OnClearBoard();
    // The ledger page was opened, or its filters changed: read and shown again.
    void OnLedgerFilter(const LedgerFilter& filter);
    // The shown records as CSV with a byte-order mark into a file the operator chooses.
    void OnLedgerExport();
    // 释放 or 作废 of a held serial from the ledger page: asks first, as the serial list does.
    void OnHeldSettle(const std::string& serial, bool retire);
    const BenchBoard& Board() const { return board_; }
    // The scan's rows in the scan's order.
    const std::vector<ResultRow>& Results() const { return results_; }

    // Stops the scan, cuts every worker off from the view and waits a short while for a
    // running burn or restart; one that takes longer is left to finish on its own, keeping
    // alive what it uses. Idempotent.
    void Shutdown();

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
    // Writes an export to the operator's file; empty when done, else why not.
    std::string SaveExport(const std::string& path, const std::string& bytes);
    void ShowOutcome(const std::string& message, const std::string& detail);
    // The burn on its thread; with a ledger its box is guarded unless `overwrite`.
    void StartWrite(WriteRequest request, bool reuse, bool overwrite);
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
    void FinishStation(bool poolRanOut, bool stopped);
    // The closing banner with the number of boxes still burning; empty once none is awaited.
    void ShowClosingNotice();
    int BurningBoxes() const;
    void ShowLedgerPage();
    void ShowStationEvent(const station::StationEvent& event);

    DialogView& view_;
    DialogServices services_;
    std::shared_ptr<DialogWorkers> workers_;
    bool scanRunning_ = false;
    bool writeRunning_ = false;
    bool restartRunning_ = false;
    bool batchRunning_ = false;
    bool readRunning_ = false;
    bool closeAfterBatch_ = false;
    bool shutDown_ = false;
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

    BenchBoard board_;
    BoardView* boardView_ = nullptr;
    bool stationRunning_ = false;
    int stationIntervalMs_ = station::kDefaultStationIntervalMs;
    int poolLowWarning_ = station::kDefaultPoolLowWarning;
    int stationAbsentRounds_ = station::kDefaultAbsentRounds;
    bool closeAfterStation_ = false;
    std::shared_ptr<std::atomic<bool>> stationStop_;
    std::shared_ptr<station::Station> station_;
    LedgerFilter ledgerFilter_;
    std::vector<ledger::LedgerRecord> ledgerShown_;

    std::string serialListPath_;  // the list last loaded (or tried)
    std::string filledSerial_;    // the serial field's text as the program last filled it
    // The serial of the write last started: still in the field, it waits for no other box.
    std::string writeSerial_;
    // A serial the operator scanned while a burn ran or no box was chosen: it belongs to the
    // box picked next, and that pick keeps it.
    std::string waitingSerial_;
    std::string ledgerError_;
};

}  // namespace quenlor::ui
