#pragma once
// The status bar's texts for a scan and for the last outcome. Pure, except LocalClockText.
#include <chrono>
#include <string>

namespace quenlor::ui {

// "正在扫描 11/16 · 127.0.0.111": the address the scan waits on and its place in the scan.
std::string ScanProgressText(int position, int total, const std::string& address);

// "找到 N 台, 用时 X.X 秒"; a scan the operator stopped begins with "已停止 · ".
std::string ScanEndText(int found, std::chrono::milliseconds elapsed, bool stopped);

// "HH:MM:SS message · detail", every line of the detail on the one line.
std::string OutcomeText(const std::string& clock, const std::string& message,
                        const std::string& detail);

// The local time of day as "HH:MM:SS".
std::string LocalClockText();

}  // namespace quenlor::ui
