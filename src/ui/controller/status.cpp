// The status bar's lines that follow the form: the serial counter, the target line, and the
// last outcome with its time.
#include "ui/quenlor_dlg.h"
#include "ui/status_texts.h"
#include "ui/target_line.h"

namespace quenlor::ui {

void CQuenlorDlg::OnFormChanged() {
    const std::string serial = view_.GetText(kIdSerialField);
    // Typed with no box to go to yet (a burn runs, or the last one succeeded): the label is for
    // the box the operator picks next.
    if (!serial.empty() && serial != filledSerial_ && serial != writeSerial_ &&
        (state_ == WindowState::Writing || TargetAddress().empty())) {
        waitingSerial_ = serial;
    }
    view_.SetText(kIdSerialCounter, SerialCounterText(serial));
    view_.SetText(
        kIdStatusTarget,
        FormatTargetLine(TargetAddress(), view_.GetComboSelection(kIdModelCombo), serial));
}

void CQuenlorDlg::ShowOutcome(const std::string& message, const std::string& detail) {
    view_.SetText(kIdStatusOutcome, OutcomeText(services_.ClockText(), message, detail));
}

}  // namespace quenlor::ui
