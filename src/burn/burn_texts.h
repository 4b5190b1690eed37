#pragma once
// How a failed burn's detail names the step that failed, before adb's or the box's own words.

namespace quenlor {

inline constexpr const char* kStepConnect = "连接失败: ";
inline constexpr const char* kStepReadModel = "读取型号时: ";
inline constexpr const char* kStepReadBoxId = "读取盒子标识时: ";
// Before the first write: nothing was written.
inline constexpr const char* kStepReadBeforeWrite = "读取现有串号时: ";
inline constexpr const char* kStepReadBackLink = "读回时 adb 出错: ";
inline constexpr const char* kStepReadBack = "读回失败: ";

}  // namespace quenlor
