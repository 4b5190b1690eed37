#pragma once
// The main window's own texts: its title, the captions both views draw, and what the controller
// tells the operator. Each is named once here; the views draw the captions, never compare them.
#include "quenlor_version.h"

namespace quenlor::ui {

// Both views' title bar: the operator sees which version runs on the bench.
inline constexpr const char* kWindowTitle = "Quenlor 机顶盒串号烧写 " QUENLOR_VERSION;
inline constexpr const char* kMsgScanRunning = "正在扫描,请稍候";
inline constexpr const char* kMsgWriteRunning = "正在烧写,请稍候";
inline constexpr const char* kMsgBatchRunning = "正在批量烧写,请稍候";
inline constexpr const char* kMsgBatchNeedsPool =
    "批量烧写需要串号池：烧写记录不可用，或它不保存串号池。";
inline constexpr const char* kMsgBatchNoBoxes = "列表中没有可烧写的机顶盒，请先扫描。";
inline constexpr const char* kMsgBatchStopping = "正在停止批量烧写…";
inline constexpr const char* kBatchCaption = "批量烧写";
inline constexpr const char* kBatchRunningState = "烧写中";
inline constexpr const char* kMsgModelUnknown = "设备未识别,请手动选择设备型号!";
// A write or a read needs a box and its model; after a success the box is no longer chosen.
inline constexpr const char* kMsgNoTarget = "未选机顶盒：请双击扫描结果中的机顶盒";
inline constexpr const char* kMsgNoModel = "请选择机顶盒型号";
inline constexpr const char* kMsgReadRunning = "正在读取,请稍候";
inline constexpr const char* kMsgReadUnavailable = "本程序无法读取机顶盒";
inline constexpr const char* kMsgReadUnrecognised = "设备未识别：请双击它并选择型号后再读取";
inline constexpr const char* kReadCaption = "读取";
// What a scan could not do, said once in the window's life: the condition lasts as long as
// the program's rights and limits.
inline constexpr const char* kMsgEchoNotPermitted =
    "无法发送 ICMP 回显（缺少 CAP_NET_RAW 权限），已改为探测 ADB 端口 5555、5888、30016。"
    "修复：sudo setcap cap_net_raw+ep quenlor-echo（在 quenlor 旁或 /usr/libexec/quenlor）";
inline constexpr const char* kMsgOutOfDescriptors =
    "文件描述符不足，部分探测或 adb 调用未能进行，列表可能缺少机顶盒。";
// The second line under why config.ini was not read.
inline constexpr const char* kMsgSettingsDefaults = "本次使用默认设置，不会写入该文件。";
inline constexpr const char* kMsgLedgerPasswordInLocation =
    "config.ini 的 Ledger 含有数据库密码，其他用户可在 config.ini 和进程列表中看到。"
    "请把密码放入 ~/.pgpass（或 PGPASSFILE 指定的文件），或用 PGSERVICE 指定服务。";
inline constexpr const char* kMsgLedgerTlsUnchecked =
    "烧写记录服务器的证书未经核对，途中可被冒充：请在 Ledger 地址中加 sslmode=verify-full。";
inline constexpr const char* kMsgLedgerUnavailable = "烧写记录无法打开,烧写仍可进行,但不作记录:";
inline constexpr const char* kMsgNotRecorded = "本次烧写未记录（烧写记录不可用）";
inline constexpr const char* kMarkUnused = "未用";
inline constexpr const char* kMarkBurnt = "已烧写";
inline constexpr const char* kMarkFailed = "失败";
inline constexpr const char* kMarkInvalid = "无效";
// The pool holds the serial: a burn sent it to a box and failed (or never ended), so it may sit
// on that box. Only the operator's 释放 or 作废 settles it.
inline constexpr const char* kMarkHeld = "待处理";
inline constexpr const char* kReleaseCaption = "释放";
inline constexpr const char* kRetireCaption = "作废";
// The reasons the pool records with the operator's word from the window.
inline constexpr const char* kReleaseReason = "窗口释放";
inline constexpr const char* kRetireReason = "窗口作废";
inline constexpr const char* kOverwriteQuestionEnd = "。改写为新串号?";
inline constexpr const char* kMsgNotOverwritten = "未改写，未烧写";
inline constexpr const char* kScanCaption = "扫    描";
inline constexpr const char* kStopCaption = "停止";
inline constexpr const char* kCsvSuggestedName = "扫描结果.csv";
inline constexpr const char* kLedgerCsvSuggestedName = "烧写记录.csv";
inline constexpr const char* kMsgStationRunning = "工位模式运行中，请先停止";
inline constexpr const char* kMsgStationNeedsPool =
    "工位模式需要串号池：烧写记录不可用，或它不保存串号池。";
inline constexpr const char* kStationOnCaption = "开始工位模式";
inline constexpr const char* kStationOffCaption = "停止工位模式";

}  // namespace quenlor::ui
