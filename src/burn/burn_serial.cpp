#include "burn/burn_serial.h"

#include <optional>

#include "burn/box_identity.h"
#include "burn/model_recognition.h"
#include "burn/model_table.h"
#include "burn/read_back.h"
#include "burn/recipes.h"
#include "burn/serial_rules.h"
#include "link/adb_connect.h"
#include "link/adb_verdict.h"

namespace quenlor {

namespace {

BurnResult Result(BurnOutcome outcome, std::string detail = {}) {
    BurnResult result;
    result.Outcome = outcome;
    result.Detail = std::move(detail);
    return result;
}

std::string Seconds(int milliseconds) {
    return std::to_string((milliseconds + 999) / 1000);
}

std::string ModelName(int modelIndex) {
    return std::string(ModelNameOf(modelIndex));
}

std::string LineFailure(std::size_t number, const std::string& reason) {
    return "第 " + std::to_string(number) + " 行: " + reason;
}

// After the last line: a box that dropped the link while running it gives that line no
// error of adb's, but adb reports it offline at once (long before it reconnects). Asks the
// adb server only; the box receives nothing.
std::string LinkLost(const SendLine& send) {
    const LineStep state = send("adb get-state");
    if (!state.TransportFailure.empty()) {
        return state.TransportFailure;
    }
    const std::string answer = LastLine(state.Output);
    return answer == "device" ? std::string{} : (answer.empty() ? "adb 没有输出" : answer);
}

}  // namespace

SendLine BoxLineSender(CommandRunner& runner, const std::string& endpoint, int timeLimitMs) {
    return [&runner, endpoint, timeLimitMs](const std::string& commandLine) {
        RunOptions options;
        options.Environment = {"ANDROID_SERIAL=" + endpoint};
        options.TimeLimitMs = timeLimitMs;
        CommandResult result = runner.Run(commandLine, options);
        LineStep step;
        if (result.Ended) {
            step.TransportFailure = "已中止";
        } else if (!result.Started) {
            step.AdbMissing = true;
            step.TransportFailure = "adb 未能启动";
        } else if (result.TimedOut) {
            step.TransportFailure = "adb 无响应 (" + Seconds(timeLimitMs) + " 秒)";
        } else {
            step.TransportFailure = AdbClientError(result.Output);
        }
        step.Output = std::move(result.Output);
        return step;
    };
}

BurnResult BurnSerial(int recipeId, const std::string& address, const std::string& serial,
                      CommandRunner& runner, Prober& prober, const BurnOptions& options) {
    // Every derived text is made before anything is sent, so a box never receives half a
    // recipe because of its serial.
    const std::optional<RecipePlan> plan = PlanRecipe(recipeId, address, serial);
    if (!plan) {
        // No address:port to name without a recipe: the one plain disconnect, and nothing else.
        runner.Run("adb disconnect");
        return Result(BurnOutcome::NoRecipe);
    }
    const std::string endpoint = address + ":" + std::to_string(plan->Port);
    // A fresh connection to this box alone: a stale one may be offline, and other boxes of
    // the shared adb server belong to other work.
    const CommandResult disconnect = runner.Run("adb disconnect " + endpoint);
    if (disconnect.Ended) {
        return Result(BurnOutcome::NotConnected, "连接失败: 已中止");
    }
    if (!disconnect.Started) {
        return Result(BurnOutcome::AdbNotStarted);
    }
    std::string refusal;
    switch (AdbConnect(address, plan->Port, runner, prober, &refusal)) {
        case AdbConnectOutcome::Connected:
            break;
        case AdbConnectOutcome::AdbNotStarted:
            return Result(BurnOutcome::AdbNotStarted);
        case AdbConnectOutcome::PortClosed:
        case AdbConnectOutcome::Refused:
            return Result(BurnOutcome::NotConnected, "连接失败: " + refusal);
    }
    const SendLine send = BoxLineSender(runner, endpoint, options.LineTimeLimitMs);
    // adb may say "connected to" before its server lists the box; a line sent in between
    // would find no such device.
    if (const LineStep ready = send("adb wait-for-device"); !ready.TransportFailure.empty()) {
        return Result(ready.AdbMissing ? BurnOutcome::AdbNotStarted : BurnOutcome::NotConnected,
                      "连接失败: " + ready.TransportFailure);
    }
    // The box may have been swapped or reflashed since the scan: another model's recipe
    // would write where this box keeps nothing.
    if (options.ExpectedModel >= 0 && options.ExpectedModel < kModelCount) {
        const ModelReading now = ReadBoxModel(endpoint, send);
        if (!now.Failure.empty()) {
            return Result(now.LinkFailed ? BurnOutcome::TransportFailed : BurnOutcome::BoxRefused,
                          "读取型号时: " + now.Failure);
        }
        // Two models burnt alike take the same lines: the operator's choice stands.
        if (now.ModelIndex != kModelNotRecognised &&
            RecipeForModel(now.ModelIndex) != RecipeForModel(options.ExpectedModel)) {
            return Result(BurnOutcome::ModelChanged,
                          "所选型号 " + ModelName(options.ExpectedModel) + " 与机顶盒报告的 " +
                              ModelName(now.ModelIndex) + " 烧写方式不同，未写入");
        }
    }
    // Read for every family: a box without a read form is told from one burnt before by it
    // alone, and a box swapped since the scan is another box.
    const BoxIdReading boxId = ReadBoxId(endpoint, send);
    if (!boxId.Failure.empty()) {
        return Result(BurnOutcome::TransportFailed, "读取盒子标识时: " + boxId.Failure);
    }
    const BoxIdentity present = ReadIdentity(recipeId, send);
    if (!present.Failure.empty()) {
        BurnResult failed =
            Result(present.LinkFailed ? BurnOutcome::TransportFailed : BurnOutcome::ReadFailed,
                   kReadBeforeWritePrefix + present.Failure);
        failed.BoxId = boxId.BoxId;
        failed.BoxIdRead = true;
        return failed;
    }
    // A store that cannot be read shows no serial a guard could weigh: only the box's
    // identity then tells a box burnt before, and without one the burn does not start.
    if (!present.Readable && present.Note == kMsgNoReadFile && boxId.BoxId.empty()) {
        BurnResult failed =
            Result(BurnOutcome::ReadFailed,
                   kReadBeforeWritePrefix + std::string(kMsgNoReadFile) + "，也没有硬件标识");
        failed.BoxIdRead = true;
        return failed;
    }
    // A box that keeps only the serial's first 20 digits still says which serial it holds: the
    // rest is its MAC. The guards and the record weigh the whole serial.
    const std::string presentSerial =
        SerialFromKeptParts(present.Serial, present.Mac).value_or(present.Serial);
    const auto finish = [&present, &presentSerial, &boxId](BurnResult result, bool sent) {
        result.SerialSent = sent;
        result.PreviousSerial = presentSerial;
        result.PreviousMac = present.Mac;
        result.BoxId = boxId.BoxId;
        result.BoxIdRead = true;
        return result;
    };
    const PresentIdentity held{present.Readable, presentSerial, present.Mac, boxId.BoxId};
    bool carrying = false;
    const SendLine kept = [&](const std::string& line) {
        if (carrying && options.DuringCarrying) {
            options.DuringCarrying(held);
        }
        return send(line);
    };
    std::string lastOutput;
    std::size_t number = 0;
    for (const std::string& line : plan->Lines) {
        if (number == plan->FirstCarrying) {
            if (options.BeforeCarrying) {
                if (std::string stop = options.BeforeCarrying(held); !stop.empty()) {
                    return finish(Result(BurnOutcome::Stopped, std::move(stop)), false);
                }
            }
            carrying = true;
        }
        LineStep step = kept(line);
        ++number;
        if (step.AdbMissing) {
            // The line never reached the box; calling that a burn would be a lie.
            return finish(Result(BurnOutcome::AdbNotStarted), number > plan->FirstCarrying + 1);
        }
        if (!step.TransportFailure.empty()) {
            // A line cut off may still have reached the box's shell.
            return finish(
                Result(BurnOutcome::TransportFailed, LineFailure(number, step.TransportFailure)),
                number > plan->FirstCarrying);
        }
        // Recipe 9's last line tests the shell's rights and has its own verdict below.
        const bool rightsTest = number == plan->Lines.size() && !plan->RefusalMark.empty();
        if (const std::string words = BoxRefusal(step.Output); !rightsTest && !words.empty()) {
            return finish(
                Result(BurnOutcome::BoxRefused, LineFailure(number, PrintableBytes(words))),
                number > plan->FirstCarrying);
        }
        lastOutput = std::move(step.Output);
    }
    const bool sent = number > plan->FirstCarrying;
    if (const std::string lost = LinkLost(kept); !lost.empty()) {
        return finish(Result(BurnOutcome::TransportFailed, LineFailure(number, lost)), sent);
    }
    if (!plan->RefusalMark.empty() && lastOutput.find(plan->RefusalMark) != std::string::npos) {
        return finish(Result(BurnOutcome::RightsRefused, LineFailure(number, LastLine(lastOutput))),
                      sent);
    }
    if (!options.Verify) {
        return finish(Result(BurnOutcome::Burned), sent);
    }
    std::size_t reads = 0;
    const SendLine counted = [&kept, &reads](const std::string& line) {
        ++reads;
        return kept(line);
    };
    BurnResult checked = ReadBackBurn(recipeId, address, serial, counted);
    // A box that drops the link while answering a read gives it no error of adb's either; what
    // was read then says nothing sure of what the box keeps.
    if (reads > 0 && checked.Outcome != BurnOutcome::TransportFailed) {
        if (const std::string lost = LinkLost(kept); !lost.empty()) {
            checked.Outcome = BurnOutcome::TransportFailed;
            checked.Check = Verification::Off;
            checked.Detail = "读回时 adb 出错: " + lost;
            checked.NothingKept = false;
        }
    }
    return finish(std::move(checked), sent);
}

}  // namespace quenlor
