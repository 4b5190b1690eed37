#pragma once
// The status bar's texts for a scan, a batch and the last outcome, and the result list's batch
// states. Pure, except LocalClockText.
#include <chrono>
#include <optional>
#include <string>

#include "batch/batch_burn.h"
#include "ledger/ledger.h"

namespace quenlor::ui {

// "正在扫描 11/16 · 127.0.0.111": the address the scan waits on and its place in the scan.
std::string ScanProgressText(int position, int total, const std::string& address);

// "找到 N 台，用时 X.X 秒"; a scan the operator stopped begins with "已停止 · ".
std::string ScanEndText(int found, std::chrono::milliseconds elapsed, bool stopped);

// "HH:MM:SS message · detail", every line of the detail on the one line.
std::string OutcomeText(const std::string& clock, const std::string& message,
                        const std::string& detail);

// A failed burn in the operator's words (OperatorWords); a failure before any burn (the pool
// unreadable) keeps its own detail, which is ours already.
std::string BurnFailureWords(const BurnFailure& failure, const std::string& detail);

// "跳过：" and why a box was left alone.
std::string SkippedText(const std::string& why);

// A box's cell in the result list's state column once the batch is done with it: "成功 S",
// "失败：" and the operator's words, "跳过：型号未识别", "跳过：该机顶盒已有串号 …", "未开始".
std::string BatchStateText(const batch::BoxResult& box);

// "成功 N · 失败 M · 剩余串号 K"; "?" for K when the pool could not be read.
std::string BatchCountersText(int succeeded, int failed, std::optional<long long> freeSerials);

// What loading a serial list did: "导入 N 个，已在池中 M 个，无效 K 个"; without a pool that
// took them, "列表有效 V 个，无效 K 个（未加入串号池）".
std::string ImportText(const std::optional<ledger::PoolImport>& pooled, int valid, int invalid);

// The local time of day as "HH:MM:SS".
std::string LocalClockText();

}  // namespace quenlor::ui
