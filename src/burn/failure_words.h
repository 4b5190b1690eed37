#pragma once
// A failed burn in the operator's words: a short phrase read at arm's length at the bench, with
// the burn's own detail (the failed step, adb's or the box's words) kept beside it for whoever
// looks closer. Pure.
#include <string>

#include "burn/burn_failure.h"

namespace quenlor {

inline constexpr const char* kWordsBoxGone = "机顶盒已断开";
inline constexpr const char* kWordsNoBox = "找不到机顶盒";
inline constexpr const char* kWordsUnauthorized = "机顶盒未授权: 请在机顶盒上允许 USB 调试";
inline constexpr const char* kWordsAdbNotStarted = "adb 无法启动";
inline constexpr const char* kWordsNoWriteRights = "无写入权限";
inline constexpr const char* kWordsMissingOnBox = "机顶盒缺少写入所需的工具或分区";
inline constexpr const char* kWordsNoAnswer = "机顶盒无响应";
inline constexpr const char* kWordsMismatch = "校验不符";
inline constexpr const char* kWordsReadFailed = "无法读回";
inline constexpr const char* kWordsNoReadPath = "无法读取现有串号";
inline constexpr const char* kWordsModelChanged = "型号与所选不符";
inline constexpr const char* kWordsStopped = "已停止";
inline constexpr const char* kWordsNoRecipe = "该型号无烧写方式";
inline constexpr const char* kWordsFailed = "烧写失败";

// The operator's phrase for a failure; empty for FailureCause::None. A mismatch names the value
// expected and the value read, in the field's own form; a cause without words of its own
// gives the plain "烧写失败", never adb's English.
std::string OperatorWords(const BurnFailure& failure);

}  // namespace quenlor
