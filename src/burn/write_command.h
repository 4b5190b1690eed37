#pragma once
// The write button's logic, shared by the window and the command-line tool: record the box
// and model, validate the serial, burn with the model's recipe, restart on request.
#include <functional>
#include <string>

#include "burn/burn_serial.h"
#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor {

inline constexpr const char* kMsgInvalidSerial = "串号不合法";
inline constexpr const char* kMsgBurnFailed = "烧写失败!";
inline constexpr const char* kMsgBurnSucceeded = "烧写成功!";
inline constexpr const char* kMsgAdbNotFound = "未找到 adb 程序";
// What the operator installs, said with kMsgAdbNotFound: where this platform looks for adb.
#ifdef _WIN32
inline constexpr const char* kMsgAdbInstall =
    "请把 adb.exe 放在 quenlor.exe 所在的文件夹，或放在 PATH 中的文件夹里。";
#else
inline constexpr const char* kMsgAdbInstall = "请安装 adb（Debian：sudo apt install adb）。";
#endif

struct WriteRequest {
    std::string SerialText;  // as read from the serial field, not trimmed
    std::string Address;     // "%d.%d.%d.%d" of the box address field
    int ModelIndex = -1;     // -1 when no model is selected
    bool RebootAfterWrite = false;
    bool Verify = true;  // read back what the recipe wrote (settings key VerifyAfterWrite)
    // Asked just before the first line carrying the serial goes out (the pool marks it sent).
    BeforeFirstCarrying BeforeCarrying{};
    // Asked before each adb call after it (the pool keeps the box's lease).
    WhileCarrying DuringCarrying{};
    // The box's hardware identity as the scan read it (empty: unknown): the pool gives back a
    // serial held for that box. The burn reads the identity again before its first write, and
    // the pool refuses the serial to any other box.
    std::string ExpectedBoxId{};
};

enum class WriteOutcome { InvalidSerial, Failed, Succeeded };

struct WriteResult {
    WriteOutcome Outcome = WriteOutcome::Failed;
    std::string Message;  // one of the three kMsg texts above
    // A second line for the operator: why adb could not be started, or the failed step and
    // adb's own words ("第 2 行: error: device offline", "连接失败: ...").
    std::string Detail;
    Verification Check = Verification::Off;  // what the read-back after the recipe found
    // Why the burn itself failed, for the operator's words; None when it did not fail or never
    // started (an invalid serial).
    BurnFailure Failure{};
    std::string Unverified{};      // why the read-back could not verify (BurnResult::Unverified)
    bool SerialSent = false;       // a line carrying the serial went out: the box may hold it
    bool NothingKept = false;      // the read-back found nothing of the serial on the box
    std::string PreviousSerial{};  // what the box held before, where its family can be read
    std::string PreviousMac{};
    // The hardware identity of the box read before the first write, for the record; BoxIdRead
    // false when the burn ended before reading it.
    std::string BoxId{};
    bool BoxIdRead = false;
};

struct WriteDependencies {
    CommandRunner& Runner;
    Prober& Probes;
    // Writes one settings key (CurrentIP, CurrentModel).
    std::function<void(const std::string& key, const std::string& value)> WriteSetting;
    // Starts RestartBox on a thread of its own and returns at once. Called after a
    // successful burn when RebootAfterWrite is set, before the result is returned.
    std::function<void()> StartRestart;
};

WriteResult RunWriteCommand(const WriteRequest& request, const WriteDependencies& deps);

// Whether the adb client can be started at all ("adb version": no server, no box). A scan
// without it would list every box with a blank identity, a batch fail every box alike.
bool AdbCanStart(CommandRunner& runner);

// "未找到 adb 程序。" and what to install, for the window's message and the CLI's stderr.
std::string AdbMissingText();

// The two restart command lines, in order, sent to the box at endpoint ("ADDRESS:PORT").
void RestartBox(CommandRunner& runner, const std::string& endpoint);

// The "ADDRESS:PORT" the burn of this request connects to, for its restart.
std::string BurnEndpoint(const WriteRequest& request);

}  // namespace quenlor
