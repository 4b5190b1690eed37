// The scan button: preparing the scan on the window's thread and bringing the worker's
// events back to it.
#include <string>
#include <utility>

#include "ui/address_text.h"
#include "ui/dialog_workers.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {

void CQuenlorDlg::ComputeScanRange() {
    const AddressNumbers start = view_.GetAddress(kIdStartAddress);
    const AddressNumbers end = view_.GetAddress(kIdEndAddress);
    const ScanRangeSettings texts =
        quenlor::ComputeScanRange(ScanModeChoice, start, end, ScanRange);
    services_.Settings->Write("StartIP", texts.StartIP);
    services_.Settings->Write("EndIP", texts.EndIP);
}

void CQuenlorDlg::OnScan() {
    // Two scans at once would interleave their rows, and a scan's "adb disconnect" of the box
    // being burned would cut the burn's connection: both are refused rather than raced. The
    // restart's key events go to whichever box adb is connected to, so it counts as part of
    // the write.
    if (writeRunning_ || restartRunning_) {
        view_.ShowMessage(kMsgWriteRunning, MessageKind::Info);
        return;
    }
    if (scanRunning_) {
        view_.ShowMessage(kMsgScanRunning, MessageKind::Info);
        return;
    }
    ReadControls();
    ProbeOptions options;
    options.StbOnly = StbOnlyChecked;
    options.ProbeTimeoutMs = services_.ProbeTimeoutMs;
    view_.DeleteAllRows(kIdResultList);
    services_.Settings->Write("TimeOut", TimeOutText);
    ComputeScanRange();
    view_.SetProgressStep(kIdScanProgress, 1);
    StartScan(PlanScanAddresses(ScanModeChoice, ScanRange), options);
}

void CQuenlorDlg::StartScan(std::vector<std::string> addresses, const ProbeOptions& options) {
    const auto workers = workers_;
    ScanEvents events;
    events.OnRange = [workers](int maximum) {
        workers->Post([maximum](CQuenlorDlg& dlg) {
            dlg.view_.SetProgressRange(kIdScanProgress, 0, maximum);
        });
    };
    events.OnRow = [workers](int rowNumber, const DeviceRecord& record) {
        workers->Post([rowNumber, record](CQuenlorDlg& dlg) {
            const int row = rowNumber - 1;
            dlg.view_.InsertRow(kIdResultList, row, std::to_string(rowNumber));
            dlg.view_.SetCellText(kIdResultList, row, 1, record.Address);
            dlg.view_.SetCellText(kIdResultList, row, 2, record.Port);
            dlg.view_.SetCellText(kIdResultList, row, 3, record.Equipment);
            dlg.view_.SetCellText(kIdResultList, row, 4, record.BuildId);
            dlg.view_.SetCellText(kIdResultList, row, 5, record.Model);
        });
    };
    events.OnStep = [workers] {
        workers->Post([](CQuenlorDlg& dlg) { dlg.view_.StepProgress(kIdScanProgress); });
    };
    events.OnPositionZero = [workers] {
        workers->Post([](CQuenlorDlg& dlg) { dlg.view_.SetProgressPos(kIdScanProgress, 0); });
    };
    events.OnNotice = [workers](ScanNotice notice) {
        workers->Post([notice](CQuenlorDlg& dlg) {
            const bool echo = notice == ScanNotice::EchoNotPermitted;
            bool& shown = echo ? dlg.echoNoticeShown_ : dlg.descriptorNoticeShown_;
            if (!shown) {
                shown = true;
                dlg.view_.ShowMessage(echo ? kMsgEchoNotPermitted : kMsgOutOfDescriptors,
                                      MessageKind::Info);
            }
        });
    };
    events.OnEnd = [workers](bool) {
        workers->Post([](CQuenlorDlg& dlg) { dlg.scanRunning_ = false; });
    };
    scanRunning_ = true;
    if (!services_.Scans->Start(std::move(addresses), options, std::move(events))) {
        scanRunning_ = false;
        view_.SetProgressPos(kIdScanProgress, 0);
    }
}

}  // namespace quenlor::ui
