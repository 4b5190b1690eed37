#include "ui/box_reading.h"

#include <cstdio>
#include <ctime>

namespace quenlor::ui {
namespace {

std::string OutcomeWord(const std::string& outcome) {
    if (outcome == ledger::kOutcomeSucceeded) {
        return "成功";
    }
    if (outcome == ledger::kOutcomeFailed) {
        return "失败";
    }
    if (outcome == ledger::kOutcomeInvalidSerial) {
        return "串号不合法";
    }
    return outcome;
}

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
    if (!reading.Readable) {
        return {"读取 " + box, "该型号无读取方式", false};
    }
    std::string detail = "串号: " + OrNone(reading.Serial) + "\nMAC: " + OrNone(reading.Mac);
    if (!reading.Note.empty()) {
        detail += "\n" + reading.Note;
    }
    // A box that holds no serial has nothing to look up.
    if (!reading.Serial.empty()) {
        detail += "\n记录: ";
        if (!ledgerOpen) {
            detail += "烧写记录不可用";
        } else if (!reading.Latest) {
            detail += "不在记录中";
        } else {
            const ledger::LedgerRecord& r = *reading.Latest;
            detail += localTime(r.Time) + " · " + r.Bench + " · " + r.Address + " · " +
                      OutcomeWord(r.Outcome);
        }
    }
    return {"读取 " + box, detail, false};
}

std::string LocalTimeText(const std::string& utc) {
    std::tm parts{};
    char zone = 0;
    if (std::sscanf(utc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone) != 7 ||
        zone != 'Z') {
        return utc;
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    std::tm local{};
#ifdef _WIN32
    const std::time_t when = _mkgmtime(&parts);
    const bool converted = when != -1 && localtime_s(&local, &when) == 0;
#else
    const std::time_t when = timegm(&parts);
    const bool converted = when != -1 && localtime_r(&when, &local) != nullptr;
#endif
    if (!converted) {
        return utc;
    }
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace quenlor::ui
