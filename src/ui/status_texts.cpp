#include "ui/status_texts.h"

#include <cstdio>
#include <ctime>

#include "burn/failure_words.h"
#include "text/terminal_text.h"

namespace quenlor::ui {

std::string ScanProgressText(int position, int total, const std::string& address) {
    return "正在扫描 " + std::to_string(position) + "/" + std::to_string(total) + " · " + address;
}

std::string ScanEndText(int found, std::chrono::milliseconds elapsed, bool stopped) {
    const long long tenths = (elapsed.count() + 50) / 100;
    std::string text = stopped ? "已停止 · " : "";
    text += "找到 " + std::to_string(found) + " 台，用时 " + std::to_string(tenths / 10) + "." +
            std::to_string(tenths % 10) + " 秒";
    return text;
}

std::string OutcomeText(const std::string& clock, const std::string& message,
                        const std::string& detail) {
    std::string text = clock + " " + message;
    std::string rest = detail;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            text += " · " + line;
        }
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    return text;
}

std::string BurnFailureWords(const BurnFailure& failure, const std::string& detail) {
    std::string words = OperatorWords(failure);
    return words.empty() ? detail : words;
}

std::string SkippedText(const std::string& why) {
    return "跳过：" + why;
}

// The list shows plain text: nothing is escaped for a terminal here, or a byte the read-back
// already escaped would show its backslash twice.
std::string BatchStateText(const batch::BoxResult& box) {
    switch (box.State) {
        case batch::BoxState::Succeeded:
            return "成功 " + box.Serial;
        case batch::BoxState::Failed:
            return box.Detail.empty() ? "失败"
                                      : "失败：" + BurnFailureWords(box.Failure, box.Detail);
        case batch::BoxState::Unrecognised:
            return SkippedText(batch::kDetailUnrecognised);
        case batch::BoxState::AlreadyBurnt:
            return SkippedText(box.Detail);
        case batch::BoxState::Duplicate:
            return box.Detail;
        case batch::BoxState::NotStarted:
            break;
    }
    return "未开始";
}

std::string BatchCountersText(int succeeded, int failed, std::optional<long long> freeSerials) {
    return "成功 " + std::to_string(succeeded) + " · 失败 " + std::to_string(failed) +
           " · 剩余串号 " + (freeSerials ? std::to_string(*freeSerials) : std::string("?"));
}

std::string ImportText(const std::optional<ledger::PoolImport>& pooled, int valid, int invalid) {
    const std::string bad = "无效 " + std::to_string(invalid) + " 个";
    if (!pooled) {
        return "列表有效 " + std::to_string(valid) + " 个，" + bad + "（未加入串号池）";
    }
    // A clash would give two boxes one MAC: said only when it happened, so the usual line
    // stays as operators know it.
    const std::string clash =
        pooled->MacClash > 0 ? "，MAC 重复 " + std::to_string(pooled->MacClash) + " 个（未导入）"
                             : std::string{};
    const std::string badMac =
        pooled->BadMac > 0
            ? "，MAC 不可用（广播/全零/组播）" + std::to_string(pooled->BadMac) + " 个（未导入）"
            : std::string{};
    return "导入 " + std::to_string(pooled->Added) + " 个，已在池中 " +
           std::to_string(pooled->Already) + " 个" + clash + badMac + "，" + bad;
}

std::string LocalClockText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace quenlor::ui
