// The operator's words for a failed burn: for the texts adb, the box and the burn itself
// really give, and for burns run through the whole chain, so that a change in a detail's form
// cannot leave the bench with the generic words unnoticed.
#include "burn/failure_words.h"

#include <gtest/gtest.h>

#include <string>

#include "burn/recipes.h"
#include "fake_link.h"
#include "sample_serials.h"

namespace quenlor {
namespace {

using test::kSerial;

using O = BurnOutcome;

TEST(FailureWords, EachOutcomeAndTheWordsOfAdbAndTheBox) {
    const struct {
        BurnOutcome Outcome;
        const char* Detail;
        const char* Words;
    } cases[] = {
        // Connecting: a box never reached is not found, whatever adb says of it.
        {O::NotConnected, "连接失败: 端口 5555 无响应", "找不到机顶盒"},
        {O::NotConnected, "连接失败: failed to connect to '127.0.0.1:5555': Connection refused",
         "找不到机顶盒"},
        {O::NotConnected, "连接失败: failed to connect to 127.0.0.1:5555", "找不到机顶盒"},
        {O::NotConnected,
         "连接失败: protocol fault (couldn't read status): Connection reset by peer",
         "找不到机顶盒"},
        {O::NotConnected, "连接失败: adb 没有输出", "找不到机顶盒"},
        {O::NotConnected, "连接失败: failed to authenticate to 127.0.0.1:5555",
         "机顶盒未授权: 请在机顶盒上允许 USB 调试"},
        {O::NotConnected, "连接失败: adb 无响应", "机顶盒无响应"},
        {O::NotConnected, "连接失败: failed to connect to '127.0.0.1:5555': Connection timed out",
         "机顶盒无响应"},
        {O::NotConnected, "连接失败: 已中止", "已停止"},
        // A line adb did not deliver: the box was reached, then lost.
        {O::TransportFailed, "第 2 行: error: device offline", "机顶盒已断开"},
        {O::TransportFailed, "第 4 行: error: closed", "机顶盒已断开"},
        {O::TransportFailed, "第 2 行: error: device '127.0.0.1:5555' not found", "机顶盒已断开"},
        {O::TransportFailed, "第 1 行: error: no devices/emulators found", "机顶盒已断开"},
        {O::TransportFailed,
         "第 1 行: error: protocol fault (couldn't read status): Connection reset by peer",
         "机顶盒已断开"},
        {O::TransportFailed, "读回时 adb 出错: error: device offline", "机顶盒已断开"},
        {O::TransportFailed, "读取型号时: error: closed", "机顶盒已断开"},
        {O::TransportFailed, "第 2 行: error: device unauthorized.",
         "机顶盒未授权: 请在机顶盒上允许 USB 调试"},
        {O::TransportFailed, "第 1 行: error: device still authorizing",
         "机顶盒未授权: 请在机顶盒上允许 USB 调试"},
        {O::TransportFailed, "第 1 行: adb 无响应 (20 秒)", "机顶盒无响应"},
        {O::TransportFailed, "第 3 行: 已中止", "已停止"},
        {O::TransportFailed, "第 1 行: error: cannot connect to daemon", "adb 无法启动"},
        {O::TransportFailed, "第 2 行: adb 没有输出", "烧写失败"},
        {O::TransportFailed, "第 1 行: error: more than one device/emulator", "烧写失败"},
        // The box's shell and tools.
        {O::BoxRefused, "第 1 行: E: sh: swdevinfo: inaccessible or not found",
         "机顶盒缺少写入所需的工具或分区"},
        {O::BoxRefused, "第 2 行: /system/bin/sh: writedeviceinfo: not found",
         "机顶盒缺少写入所需的工具或分区"},
        {O::BoxRefused, "第 4 行: sh: /sys/class/unifykeys/name: No such file or directory",
         "机顶盒缺少写入所需的工具或分区"},
        {O::BoxRefused, "读取型号时: /system/bin/sh: getprop: not found",
         "机顶盒缺少写入所需的工具或分区"},
        {O::BoxRefused, "第 3 行: dd: /dev/block/mmcblk0p11: Permission denied", "无写入权限"},
        {O::BoxRefused,
         "第 1 行: /system/bin/sh: can't create /sys/class/unifykeys/attach: Read-only file system",
         "无写入权限"},
        {O::BoxRefused, "第 2 行: dd: /dev/block/mmcblk0p4: No space left on device", "烧写失败"},
        // Outcomes that speak for themselves, whatever the detail holds.
        {O::RightsRefused, "第 5 行: ls: /data/local: Permission denied", "无写入权限"},
        {O::AdbNotStarted, "", "未找到 adb 程序"},
        {O::ReadFailed, "读回失败: mac (/dev/block/mmcblk0p4 @ 0x24): 读不出 /dev/block/mmcblk0p4",
         "无法读回"},
        // Before the first write: a shell that may not read its store may not write it.
        {O::ReadFailed,
         "读取现有串号时: usid (unifykeys): cat: /sys/class/unifykeys/read: Permission denied",
         "无写入权限"},
        {O::ReadFailed,
         "读取现有串号时: mac (/dev/block/mmcblk0p4 @ 0x24): 读不出 /dev/block/mmcblk0p4",
         "无写入权限"},
        {O::ReadFailed, "读取现有串号时: usid (unifykeys): ", "无写入权限"},
        {O::ModelChanged, "所选型号 EC6108V9 与机顶盒报告的 MGV2000-U_HN 烧写方式不同，未写入",
         "型号与所选不符"},
        {O::Stopped, "串号池不可用, 未烧写: database is locked", "已停止"},
        {O::NoRecipe, "", "该型号无烧写方式"},
        {O::Burned, "已校验: 串号与 MAC 已读回一致", ""},
        // A mismatch names both values in the field's form; a finding in no known form keeps
        // the bare words.
        {O::Mismatch,
         R"(校验失败: mac (/dev/block/mmcblk0p4 @ 0x24) 应为 "45:67:89:AB:CD:EF", 读回 "00:00:00:00:0A:0D")",
         "校验不符: 应为 45:67:89:AB:CD:EF, 读回 00:00:00:00:0A:0D"},
        {O::Mismatch,
         R"(校验失败: usid (unifykeys) 应为 "0123456789ABCDEF0123456789abcdef", 读回 "")",
         "校验不符: 应为 0123456789ABCDEF0123456789abcdef, 读回为空"},
        {O::Mismatch, R"(校验失败: mac (aml_keys) 应为 "45:67:89:AB:CD:EF", 读回 "\xd1\x90")",
         R"(校验不符: 应为 45:67:89:AB:CD:EF, 读回 \xd1\x90)"},
        {O::Mismatch, "校验失败: x", "校验不符"},
        {O::Mismatch, R"(校验失败: x 应为 "a)", "校验不符"},
        {O::Mismatch, R"(校验失败: x 应为 "a", 读回 ")", "校验不符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Detail);
        const FailureWords words = OperatorWords(c.Outcome, c.Detail);
        EXPECT_EQ(words.Words, c.Words);
        EXPECT_EQ(words.Raw, c.Detail);
    }
}

// The details the burn itself builds, read back into words.
TEST(FailureWords, BurnsRunThroughTheChain) {
    using test::FakeRunner;
    constexpr const char* kBoxAddress = "127.0.0.1";
    const struct {
        const char* Name;
        int Recipe;
        bool PortOpen;
        void (*Set)(FakeRunner&);
        const char* Words;
    } cases[] = {
        {"port closed", 4, false, [](FakeRunner&) {}, "找不到机顶盒"},
        {"adb missing", 4, true, [](FakeRunner& r) { r.SetAdbMissing(); }, "未找到 adb 程序"},
        {"key never accepted", 4, true,
         [](FakeRunner& r) {
             r.Answer("adb connect", "failed to authenticate to 127.0.0.1:5555\n");
         },
         "机顶盒未授权: 请在机顶盒上允许 USB 调试"},
        {"offline at a line", 4, true,
         [](FakeRunner& r) { r.Answer("seek=$((0x54))", "error: device offline\n"); },
         "机顶盒已断开"},
        {"a line hangs", 4, true, [](FakeRunner& r) { r.Hang("seek=$((0x54))"); }, "机顶盒无响应"},
        {"dd missing", 4, true,
         [](FakeRunner& r) { r.Answer("seek=$((0x24))", "/system/bin/sh: dd: not found\r\n"); },
         "机顶盒缺少写入所需的工具或分区"},
        // The fake box keeps nothing: the read-back reads zeros, and an empty key.
        {"partition kept nothing", 4, true, [](FakeRunner&) {},
         "校验不符: 应为 45:67:89:AB:CD:EF, 读回 00:00:00:00:00:00"},
        {"aml_keys kept nothing", 10, true, [](FakeRunner&) {},
         "校验不符: 应为 45:67:89:AB:CD:EF, 读回为空"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeRunner runner;
        test::FakeProber prober;
        if (c.PortOpen) {
            prober.Open(kBoxAddress, RecipePort(c.Recipe));
        }
        c.Set(runner);
        const BurnResult result = BurnSerial(c.Recipe, kBoxAddress, kSerial, runner, prober);
        EXPECT_EQ(OperatorWords(result.Outcome, result.Detail).Words, c.Words) << result.Detail;
    }
}

}  // namespace
}  // namespace quenlor
