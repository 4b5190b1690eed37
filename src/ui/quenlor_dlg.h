#pragma once
// The main dialog's logic, free of any toolkit: members, data exchange and every handler.
// A view (Qt or Win32) forwards its events here and is driven through DialogView.
//
// Threads: every handler runs on the window's thread. The scan's events come from the
// scanner's worker and are posted to the window's thread; the burn runs on a thread of its
// own while the view is busy, and its outcome is shown on the window's thread. Shutdown()
// (also run by the destructor) makes sure no callback reaches the view afterwards.
#include <cstdint>
#include <memory>
#include <string>

#include "discovery/scan_plan.h"
#include "ui/dialog_services.h"
#include "ui/dialog_view.h"

namespace quenlor::ui {

struct DialogWorkers;

inline constexpr const char* kMsgScanRunning = "正在扫描,请稍候";
inline constexpr const char* kMsgWriteRunning = "正在烧写,请稍候";
inline constexpr const char* kMsgModelUnknown = "设备未识别,请手动选择设备型号!";
inline constexpr const char* kMsgLedgerUnavailable = "烧写记录无法打开,烧写仍可进行,但不作记录:";
inline constexpr const char* kMsgNotRecorded = "本次烧写未记录 (烧写记录不可用)";
inline constexpr const char* kMarkUnused = "未用";
inline constexpr const char* kMarkBurnt = "已烧写";
inline constexpr const char* kMarkFailed = "失败";
inline constexpr int kSerialTypingLimit = 32;

class CQuenlorDlg {
  public:
    CQuenlorDlg(DialogView& view, DialogServices services);
    ~CQuenlorDlg();
    CQuenlorDlg(const CQuenlorDlg&) = delete;
    CQuenlorDlg& operator=(const CQuenlorDlg&) = delete;

    // Handlers, each on the window's thread.
    void OnInitDialog();
    void OnModeChanged();  // radio 1000, 1001, 1030
    void OnReset();        // 1018
    void OnRebootClicked();
    void OnStbOnlyClicked();
    void OnScan();         // 1026
    void OnWriteSerial();  // 1017, also Enter
    // Double-click on the result list; row is the hit-tested row, -1 for none.
    void OnResultListDblClk(int row);
    void OnImportPathChanged();  // every text change of 1023
    void OnSerialListDblClk(int row);

    void AddSerialRow(int index, int number, const std::string& serial);
    void ApplyScanMode();
    void ComputeScanRange();

    // Data exchange: controls into members (reading) and members into controls (loading).
    void ReadControls();
    void LoadControls();

    bool ScanRunning() const { return scanRunning_; }
    bool WriteRunning() const { return writeRunning_; }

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
    bool StbOnlyChecked = false;
    int ScanModeChoice = 0;
    int StoredModelIndex = 0;

  private:
    void StartScan(std::vector<std::string> addresses, const ProbeOptions& options);
    void FinishWrite(const WriteResult& result, const std::string& serial, bool recorded);

    // The ledger's part of the window (quenlor_dlg_ledger.cpp).
    void SayIfLedgerUnavailable();
    void PoolAndMarkSerialRows(const std::vector<std::string>& lines);
    // False when the serial was burnt before and the operator does not want it burnt again.
    bool ConfirmReuse(const std::string& serial, bool& reuse);
    // Marks the serial's row and, after a success, moves to the next unused serial below it.
    void AfterBurnInList(const std::string& serial, WriteOutcome outcome);
    bool LedgerOpen() const { return services_.Ledger && ledgerError_.empty(); }

    DialogView& view_;
    DialogServices services_;
    std::shared_ptr<DialogWorkers> workers_;
    bool scanRunning_ = false;
    bool writeRunning_ = false;
    bool shutDown_ = false;
    std::string ledgerError_;
};

}  // namespace quenlor::ui
