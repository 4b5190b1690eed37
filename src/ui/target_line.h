#pragma once
// The texts that tell the operator what the write button would do: the serial field's counter
// and the target line. Pure.
#include <string>
#include <string_view>

namespace quenlor::ui {

// True when the field holds exactly what a write accepts: 32 hexadecimal digits, nothing else.
bool SerialReady(std::string_view serial);

// "n/32", n the field's length.
std::string SerialCounterText(std::string_view serial);

// "目标：127.0.0.101 · EC6108V9 · 串号 0123…CDEF → MAC 45:67:89:AB:CD:EF"; a model outside
// the table reads "未选型号", a serial that is not ready "串号未就绪（n/32）", an empty address
// (no box chosen) "未选机顶盒".
std::string FormatTargetLine(const std::string& address, int modelIndex, std::string_view serial);

}  // namespace quenlor::ui
