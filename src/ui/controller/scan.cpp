// The scan button: preparing the scan on the window's thread, bringing the worker's events
// back to it, stopping it, and its progress in the status bar.
#include <string>
#include <utility>

#include "ui/address_text.h"
#include "ui/dialog_workers.h"
#include "ui/quenlor_dlg.h"
#include "ui/status_texts.h"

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
    // The button stops the running scan.
    if (state_ == WindowState::Scanning) {
        StopScan();
        return;
    }
    // A scan's "adb disconnect" of a box being burnt or read (the restart counts as part of
    // the write) would cut its connection, and a new scan empties the list whose rows a batch
    // reports on: refused rather than raced.
    if (RefusedWhileBusy()) {
        return;
    }
    if (RefusedWithoutAdb()) {
        return;
    }
    ReadControls();
    ProbeOptions options;
    options.StbOnly = StbOnlyChecked;
    options.ProbeTimeoutMs = services_.ProbeTimeoutMs;
    view_.DeleteAllRows(kIdResultList);
    results_.clear();
    services_.Settings->Write("TimeOut", TimeOutText);
    ComputeScanRange();
    view_.SetProgressStep(kIdScanProgress, 1);
    StartScan(PlanScanAddresses(ScanModeChoice, ScanRange), options);
}

void CQuenlorDlg::StartScan(std::vector<std::string> addresses, const ProbeOptions& options) {
    const unsigned generation = ++scanGeneration_;
    const auto workers = workers_;
    // Runs task on the window's thread unless a later scan has begun by then.
    auto post = [workers, generation](std::function<void(CQuenlorDlg&)> task) {
        workers->Post([generation, task = std::move(task)](CQuenlorDlg& dlg) {
            if (dlg.scanGeneration_ == generation && dlg.state_ == WindowState::Scanning) {
                task(dlg);
            }
        });
    };
    ScanEvents events;
    events.OnRange = [post](int maximum) {
        post([maximum](CQuenlorDlg& dlg) {
            dlg.view_.SetProgressRange(kIdScanProgress, 0, maximum);
        });
    };
    events.OnRow = [post](int rowNumber, const DeviceRecord& record) {
        post([rowNumber, record](CQuenlorDlg& dlg) {
            dlg.AddResultRow(rowNumber, record);
            ++dlg.scanRows_;
        });
    };
    events.OnStep = [post] {
        post([](CQuenlorDlg& dlg) {
            dlg.view_.StepProgress(kIdScanProgress);
            ++dlg.scanSteps_;
            dlg.ShowScanProgress();
        });
    };
    events.OnPositionZero = [post] {
        post([](CQuenlorDlg& dlg) { dlg.view_.SetProgressPos(kIdScanProgress, 0); });
    };
    events.OnNotice = [post](ScanNotice notice) {
        post([notice](CQuenlorDlg& dlg) {
            const bool echo = notice == ScanNotice::EchoNotPermitted;
            bool& shown = echo ? dlg.echoNoticeShown_ : dlg.descriptorNoticeShown_;
            if (!shown) {
                shown = true;
                dlg.view_.ShowMessage(echo ? kMsgEchoNotPermitted : kMsgOutOfDescriptors,
                                      MessageKind::Info);
            }
        });
    };
    events.OnEnd = [workers, generation](bool stopped) {
        workers->Post(
            [generation, stopped](CQuenlorDlg& dlg) { dlg.FinishScan(generation, stopped); });
    };
    scanAddresses_ = addresses;
    scanSteps_ = 0;
    scanRows_ = 0;
    scanStarted_ = services_.Now();
    state_ = WindowState::Scanning;
    view_.SetText(kIdScanButton, kStopCaption);
    ShowScanProgress();
    const ScanStrategy strategy = ParallelProbe ? ScanStrategy::Parallel : ScanStrategy::Concurrent;
    if (!services_.Scans->Start(std::move(addresses), options, std::move(events), strategy)) {
        view_.SetProgressPos(kIdScanProgress, 0);
        FinishScan(generation, false);
    }
}

void CQuenlorDlg::StopScan() {
    // No event arrives once Stop returns; what the scan posted before runs first, so the
    // rows it found are all listed when the end is shown.
    services_.Scans->Stop();
    const unsigned generation = scanGeneration_;
    workers_->Post([generation](CQuenlorDlg& dlg) {
        dlg.view_.SetProgressPos(kIdScanProgress, 0);
        dlg.FinishScan(generation, true);
    });
}

void CQuenlorDlg::ShowScanProgress() {
    const int total = static_cast<int>(scanAddresses_.size());
    if (scanSteps_ < total) {
        // Steps come in address order, so the scan waits on the address after the last step.
        view_.SetText(kIdStatusScan,
                      ScanProgressText(scanSteps_ + 1, total,
                                       scanAddresses_[static_cast<std::size_t>(scanSteps_)]));
    }
}

void CQuenlorDlg::FinishScan(unsigned generation, bool stopped) {
    if (generation != scanGeneration_ || state_ != WindowState::Scanning) {
        return;
    }
    state_ = WindowState::Idle;
    view_.SetText(kIdScanButton, kScanCaption);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(services_.Now() - scanStarted_);
    view_.SetText(kIdStatusScan, ScanEndText(scanRows_, elapsed, stopped));
    view_.FitColumns(kIdResultList);
}

}  // namespace quenlor::ui
