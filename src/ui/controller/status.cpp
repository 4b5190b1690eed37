// The status bar's lines that follow the form: the serial counter, the target line, and the
// last outcome with its time.
#include "burn/serial_rules.h"
#include "ui/quenlor_dlg.h"
#include "ui/status_texts.h"
#include "ui/target_line.h"

namespace quenlor::ui {

void CQuenlorDlg::OnFormChanged() {
    std::string serial = view_.GetText(kIdSerialField);
    // A label scanned after a whole one (the same label again, or another) lands behind it; the
    // label in the operator's hand is the last, so once it is whole it alone stays. A 64-digit
    // paste into an empty field is no second label and stays as it is, to be refused.
    if (serial.size() > kSerialLength && !wholeSerialTyped_.empty() &&
        serial.starts_with(wholeSerialTyped_)) {
        if (serial.size() == 2 * kSerialLength) {
            serial.erase(0, kSerialLength);
            // As a fill, so a further scan replaces it too rather than joining it.
            view_.SetText(kIdSerialField, serial);
            serial = view_.GetText(kIdSerialField);
            wholeSerialTyped_ = serial;
        }
    } else {
        wholeSerialTyped_ = serial.size() == kSerialLength ? serial : std::string();
    }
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
