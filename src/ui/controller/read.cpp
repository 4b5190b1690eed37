// 读取: what a box holds, read off the window's thread while the window stays usable, shown
// in the status bar and a message box with the ledger's account of the serial.
#include "burn/model_recognition.h"
#include "burn/model_table.h"
#include "ui/dialog_workers.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {

void CQuenlorDlg::OnReadSelectedBox() {
    const std::vector<int> rows = view_.SelectedRows(kIdResultList);
    const ResultRow* chosen = rows.empty() ? nullptr : ResultShownAt(rows.front());
    if (chosen == nullptr || RefusedWhileBusy()) {
        return;
    }
    const DeviceRecord box = chosen->Record;
    int modelIndex = RecognizeModel(box.Equipment, box.BuildId, box.Model);
    if (modelIndex == kModelNotRecognised) {
        // The operator may have picked the box and chosen its model by hand.
        modelIndex = TargetAddress() == box.Address ? view_.GetComboSelection(kIdModelCombo) : -1;
        if (modelIndex < 0 || modelIndex >= kModelCount) {
            view_.ShowMessage(kMsgReadUnrecognised, MessageKind::Warning);
            return;
        }
    }
    StartRead(box.Address, modelIndex);
}

void CQuenlorDlg::OnReadTargetBox() {
    if (RefusedWhileBusy()) {
        return;
    }
    const std::string address = TargetAddress();
    const int modelIndex = view_.GetComboSelection(kIdModelCombo);
    if (!RefusedWithoutTarget(address, modelIndex)) {
        StartRead(address, modelIndex);
    }
}

void CQuenlorDlg::StartRead(const std::string& address, int modelIndex) {
    if (!services_.Reader) {
        view_.ShowMessage(kMsgReadUnavailable, MessageKind::Warning);
        return;
    }
    state_ = WindowState::Reading;
    ShowOutcome("正在读取 " + address + "…", "");
    const auto workers = workers_;
    const auto reader = services_.Reader;
    workers->StartThread([workers, reader, address, modelIndex] {
        const BoxReading reading = reader->Read(address, modelIndex);
        workers->Post([address, modelIndex, reading](CQuenlorDlg& dlg) {
            dlg.FinishRead(address, modelIndex, reading);
        });
    });
}

void CQuenlorDlg::FinishRead(const std::string& address, int modelIndex,
                             const BoxReading& reading) {
    state_ = WindowState::Idle;
    workers_->ReapFinished();
    const ReadingReport report = MakeReadingReport(
        address, std::string(ModelTable[static_cast<std::size_t>(modelIndex)].Name), reading,
        LedgerOpen(), services_.LocalTime);
    ShowOutcome(report.Message, report.Detail);
    view_.ShowMessage(report.Message + "\n" + report.Detail,
                      report.Failed ? MessageKind::Warning : MessageKind::Info);
}

}  // namespace quenlor::ui
