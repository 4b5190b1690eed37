// The operator's words for a failed burn: each cause's phrase, and burns run through the whole
// chain, so that a cause judged at the wrong step cannot leave the bench with the generic
// words unnoticed.
#include "burn/failure_words.h"

#include <gtest/gtest.h>

#include <string>

#include "burn/recipes.h"
#include "fake_link.h"
#include "sample_serials.h"

namespace quenlor {
namespace {

using test::kSerial;

using C = FailureCause;

TEST(FailureWords, EachCauseInTheOperatorsWords) {
    const struct {
        BurnFailure Failure;
        const char* Words;
    } cases[] = {
        {{C::None}, ""},
        {{C::NoRecipe}, "该型号无烧写方式"},
        {{C::AdbMissing}, "未找到 adb 程序"},
        {{C::AdbNotStarted}, "adb 无法启动"},
        {{C::NoBox}, "找不到机顶盒"},
        {{C::BoxGone}, "机顶盒已断开"},
        {{C::Unauthorized}, "机顶盒未授权: 请在机顶盒上允许 USB 调试"},
        {{C::NoAnswer}, "机顶盒无响应"},
        {{C::NoRights}, "无写入权限"},
        {{C::MissingOnBox}, "机顶盒缺少写入所需的工具或分区"},
        {{C::ReadFailed}, "无法读回"},
        {{C::NoReadPath}, "无法读取现有串号"},
        {{C::ModelChanged}, "型号与所选不符"},
        {{C::Stopped}, "已停止"},
        {{C::Other}, "烧写失败"},
        // A mismatch names both values in the field's form, an empty one as such.
        {{C::Mismatch, "45:67:89:AB:CD:EF", "00:00:00:00:0A:0D"},
         "校验不符: 应为 45:67:89:AB:CD:EF, 读回 00:00:00:00:0A:0D"},
        {{C::Mismatch, "0123456789ABCDEF0123456789abcdef", ""},
         "校验不符: 应为 0123456789ABCDEF0123456789abcdef, 读回为空"},
        {{C::Mismatch, "45:67:89:AB:CD:EF", R"(\xd1\x90)"},
         R"(校验不符: 应为 45:67:89:AB:CD:EF, 读回 \xd1\x90)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Words);
        EXPECT_EQ(OperatorWords(c.Failure), c.Words);
    }
}

// A box never reached is not found, whatever adb says of it; one reached and then lost is gone.
TEST(FailureWords, TheLinksWordsDependOnTheStep) {
    EXPECT_EQ(CauseOf(AdbFault::LinkLost, true), C::NoBox);
    EXPECT_EQ(CauseOf(AdbFault::None, true), C::NoBox);
    EXPECT_EQ(CauseOf(AdbFault::LinkLost, false), C::BoxGone);
    EXPECT_EQ(CauseOf(AdbFault::None, false), C::Other);
    EXPECT_EQ(CauseOf(AdbFault::Unauthorized, true), C::Unauthorized);
    EXPECT_EQ(CauseOf(AdbFault::NoAnswer, true), C::NoAnswer);
    EXPECT_EQ(CauseOf(AdbFault::Stopped, true), C::Stopped);
}

// The causes the burn itself judges, step by step.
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
        {"connection refused", 4, true,
         [](FakeRunner& r) {
             r.Answer("adb connect", "failed to connect to '127.0.0.1:5555': Connection refused\n");
         },
         "找不到机顶盒"},
        {"adb says nothing at connecting", 4, true,
         [](FakeRunner& r) { r.Answer("adb connect", ""); }, "找不到机顶盒"},
        {"connecting hangs", 4, true, [](FakeRunner& r) { r.Hang("adb connect"); }, "机顶盒无响应"},
        {"key never accepted", 4, true,
         [](FakeRunner& r) {
             r.Answer("adb connect", "failed to authenticate to 127.0.0.1:5555\n");
         },
         "机顶盒未授权: 请在机顶盒上允许 USB 调试"},
        {"offline at a line", 4, true,
         [](FakeRunner& r) { r.Answer("seek=$((0x54))", "error: device offline\n"); },
         "机顶盒已断开"},
        {"unauthorized at a line", 4, true,
         [](FakeRunner& r) { r.Answer("seek=$((0x54))", "error: device unauthorized.\n"); },
         "机顶盒未授权: 请在机顶盒上允许 USB 调试"},
        {"a line hangs", 4, true, [](FakeRunner& r) { r.Hang("seek=$((0x54))"); }, "机顶盒无响应"},
        {"dd missing", 4, true,
         [](FakeRunner& r) { r.Answer("seek=$((0x24))", "/system/bin/sh: dd: not found\r\n"); },
         "机顶盒缺少写入所需的工具或分区"},
        {"dd refused", 4, true,
         [](FakeRunner& r) {
             r.Answer("seek=$((0x24))", "dd: /dev/block/mmcblk0p4: Permission denied\r\n");
         },
         "无写入权限"},
        {"dd out of space", 4, true,
         [](FakeRunner& r) {
             r.Answer("seek=$((0x24))", "dd: /dev/block/mmcblk0p4: No space left on device\r\n");
         },
         "烧写失败"},
        // Before the first write: a shell that may not read its store may not write it.
        {"store unreadable before the write", 10, true,
         [](FakeRunner& r) {
             r.Answer("cat /sys/class", "cat: /sys/class/aml_keys: Permission denied\r\n");
         },
         "无写入权限"},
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
        EXPECT_EQ(OperatorWords(result.Failure), c.Words) << result.Detail;
    }
}

}  // namespace
}  // namespace quenlor
