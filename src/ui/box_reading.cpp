#include "ui/box_reading.h"

#include "ledger/record_path.h"
#include "ui/ledger_page.h"

namespace quenlor::ui {
namespace {

std::string OrNone(const std::string& text) {
    return text.empty() ? "无" : text;
}

}  // namespace

ReadingReport MakeReadingReport(const std::string& address, const std::string& model,
                                const BoxReading& reading, bool ledgerOpen,
                                const std::function<std::string(const std::string&)>& localTime) {
    const std::string box = address + " (" + model + ")";
    if (!reading.Failure.empty()) {
        return {"读取失败 " + box, reading.Failure, true};
    }
    const std::string boxId = "盒子标识: " + OrNone(reading.BoxId);
    if (!reading.Readable) {
        return {"读取 " + box, boxId + "\n该型号无读取方式", false};
    }
    std::string detail =
        boxId + "\n串号: " + OrNone(reading.Serial) + "\nMAC: " + OrNone(reading.Mac);
    if (!reading.Note.empty()) {
        detail += "\n" + reading.Note;
    }
    // A box that holds no serial has nothing to look up.
    if (!reading.Serial.empty()) {
        detail += "\n记录: ";
        if (!ledgerOpen) {
            detail += ledger::kMsgLedgerUnavailable;
        } else if (!reading.Latest) {
            detail += "不在记录中";
        } else {
            const ledger::LedgerRecord& r = *reading.Latest;
            detail += localTime(r.Time) + " · " + r.Bench + " · " + r.Address + " · " +
                      RecordOutcomeWord(r.Outcome);
        }
    }
    return {"读取 " + box, detail, false};
}

}  // namespace quenlor::ui
