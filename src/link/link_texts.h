#pragma once
// The program's own words for an adb call that gave no words of adb's: said to the operator
// as a failed step's detail. Never matched: what went wrong travels as an AdbFault beside them.

namespace quenlor {

inline constexpr const char* kMsgCallEnded = "已中止";
inline constexpr const char* kMsgAdbNotStarted = "adb 未能启动";
inline constexpr const char* kMsgAdbNoAnswer = "adb 无响应";
inline constexpr const char* kMsgAdbSilent = "adb 没有输出";

}  // namespace quenlor
