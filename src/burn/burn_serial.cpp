#include "burn/burn_serial.h"

#include <optional>

#include "burn/box_identity.h"
#include "burn/burn_texts.h"
#include "burn/model_recognition.h"
#include "burn/model_table.h"
#include "burn/read_back.h"
#include "burn/recipes.h"
#include "burn/serial_rules.h"
#include "link/adb_connect.h"
#include "link/adb_verdict.h"
#include "link/link_texts.h"

namespace quenlor {

namespace {

BurnResult Result(BurnOutcome outcome, FailureCause cause, std::string detail = {}) {
    BurnResult result;
    result.Outcome = outcome;
    result.Failure.Cause = cause;
    result.Detail = std::move(detail);
    return result;
}

// A read before the first write that the box refused: a shell that may not read its own
// partitions or keys (not root) may not write them either, and nothing was written yet. A tool
// or file missing, or the link lost, say so.
FailureCause ReadBeforeWriteCause(AdbFault fault) {
    return fault == AdbFault::None ? FailureCause::NoRights : CauseOf(fault, false);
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
// adb server only; the box receives nothing. TransportFailure empty: the box is still there.
LineStep LinkLost(const SendLine& send) {
    LineStep state = send("adb get-state");
    if (!state.TransportFailure.empty()) {
        return state;
    }
    const std::string answer = LastLine(state.Output);
    state.TransportFailure =
        answer == "device" ? std::string{} : (answer.empty() ? kMsgAdbSilent : answer);
    state.Fault = answer.empty() ? AdbFault::None : FaultOf(answer);
    return state;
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
            step.TransportFailure = kMsgCallEnded;
            step.Fault = AdbFault::Stopped;
        } else if (!result.Started) {
            step.AdbMissing = true;
            step.TransportFailure = kMsgAdbNotStarted;
            step.Fault = AdbFault::NotStarted;
        } else if (result.TimedOut) {
            step.TransportFailure =
                std::string(kMsgAdbNoAnswer) + " (" + Seconds(timeLimitMs) + " 秒)";
            step.Fault = AdbFault::NoAnswer;
        } else {
            step.TransportFailure = AdbClientError(result.Output);
            step.Fault = FaultOf(step.TransportFailure);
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
        return Result(BurnOutcome::NoRecipe, FailureCause::NoRecipe);
    }
    const std::string endpoint = address + ":" + std::to_string(plan->Port);
    // A fresh connection to this box alone: a stale one may be offline, and other boxes of
    // the shared adb server belong to other work.
    const CommandResult disconnect = runner.Run("adb disconnect " + endpoint);
    if (disconnect.Ended) {
        return Result(BurnOutcome::NotConnected, FailureCause::Stopped,
                      std::string(kStepConnect) + kMsgCallEnded);
    }
    if (!disconnect.Started) {
        return Result(BurnOutcome::AdbNotStarted, FailureCause::AdbMissing);
    }
    std::string refusal;
    AdbFault refusalFault = AdbFault::None;
    switch (AdbConnect(address, plan->Port, runner, prober, &refusal, &refusalFault)) {
        case AdbConnectOutcome::Connected:
            break;
        case AdbConnectOutcome::AdbNotStarted:
            return Result(BurnOutcome::AdbNotStarted, FailureCause::AdbMissing);
        case AdbConnectOutcome::PortClosed:
        case AdbConnectOutcome::Refused:
            return Result(BurnOutcome::NotConnected, CauseOf(refusalFault, true),
                          kStepConnect + refusal);
    }
    const SendLine send = BoxLineSender(runner, endpoint, options.LineTimeLimitMs);
    // adb may say "connected to" before its server lists the box; a line sent in between
    // would find no such device.
    if (const LineStep ready = send("adb wait-for-device"); !ready.TransportFailure.empty()) {
        return ready.AdbMissing ? Result(BurnOutcome::AdbNotStarted, FailureCause::AdbMissing,
                                         kStepConnect + ready.TransportFailure)
                                : Result(BurnOutcome::NotConnected, CauseOf(ready.Fault, true),
                                         kStepConnect + ready.TransportFailure);
    }
    // The box may have been swapped or reflashed since the scan: another model's recipe
    // would write where this box keeps nothing.
    if (options.ExpectedModel >= 0 && options.ExpectedModel < kModelCount) {
        const ModelReading now = ReadBoxModel(endpoint, send);
        if (!now.Failure.empty()) {
            return Result(now.LinkFailed ? BurnOutcome::TransportFailed : BurnOutcome::BoxRefused,
                          CauseOf(now.Fault, false), kStepReadModel + now.Failure);
        }
        // Two models burnt alike take the same lines: the operator's choice stands.
        if (now.ModelIndex != kModelNotRecognised &&
            RecipeForModel(now.ModelIndex) != RecipeForModel(options.ExpectedModel)) {
            return Result(BurnOutcome::ModelChanged, FailureCause::ModelChanged,
                          "所选型号 " + ModelName(options.ExpectedModel) + " 与机顶盒报告的 " +
                              ModelName(now.ModelIndex) + " 烧写方式不同，未写入");
        }
    }
    // Read for every family: a box without a read form is told from one burnt before by it
    // alone, and a box swapped since the scan is another box.
    const BoxIdReading boxId = ReadBoxId(endpoint, send);
    if (!boxId.Failure.empty()) {
        return Result(BurnOutcome::TransportFailed, CauseOf(boxId.Fault, false),
                      kStepReadBoxId + boxId.Failure);
    }
    const BoxIdentity present = ReadIdentity(recipeId, send);
    if (!present.Failure.empty()) {
        BurnResult failed =
            present.LinkFailed
                ? Result(BurnOutcome::TransportFailed, CauseOf(present.Fault, false),
                         kStepReadBeforeWrite + present.Failure)
                : Result(BurnOutcome::ReadFailed, ReadBeforeWriteCause(present.Fault),
                         kStepReadBeforeWrite + present.Failure);
        failed.BoxId = boxId.BoxId;
        failed.BoxIdRead = true;
        return failed;
    }
    // A store that cannot be read shows no serial a guard could weigh: only the box's
    // identity then tells a box burnt before, and without one the burn does not start.
    if (!present.Readable && present.NoReadFile && boxId.BoxId.empty()) {
        BurnResult failed =
            Result(BurnOutcome::ReadFailed, FailureCause::NoReadPath,
                   kStepReadBeforeWrite + std::string(kMsgNoReadFile) + "，也没有硬件标识");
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
                    return finish(
                        Result(BurnOutcome::Stopped, FailureCause::Stopped, std::move(stop)),
                        false);
                }
            }
            carrying = true;
        }
        LineStep step = kept(line);
        ++number;
        if (step.AdbMissing) {
            // The line never reached the box; calling that a burn would be a lie.
            return finish(Result(BurnOutcome::AdbNotStarted, FailureCause::AdbMissing),
                          number > plan->FirstCarrying + 1);
        }
        if (!step.TransportFailure.empty()) {
            // A line cut off may still have reached the box's shell.
            return finish(Result(BurnOutcome::TransportFailed, CauseOf(step.Fault, false),
                                 LineFailure(number, step.TransportFailure)),
                          number > plan->FirstCarrying);
        }
        // Recipe 9's last line tests the shell's rights and has its own verdict below.
        const bool rightsTest = number == plan->Lines.size() && !plan->RefusalMark.empty();
        if (const std::string words = BoxRefusal(step.Output); !rightsTest && !words.empty()) {
            return finish(Result(BurnOutcome::BoxRefused, CauseOf(FaultOf(words), false),
                                 LineFailure(number, PrintableBytes(words))),
                          number > plan->FirstCarrying);
        }
        lastOutput = std::move(step.Output);
    }
    const bool sent = number > plan->FirstCarrying;
    if (const LineStep lost = LinkLost(kept); !lost.TransportFailure.empty()) {
        return finish(Result(BurnOutcome::TransportFailed, CauseOf(lost.Fault, false),
                             LineFailure(number, lost.TransportFailure)),
                      sent);
    }
    if (!plan->RefusalMark.empty() && lastOutput.find(plan->RefusalMark) != std::string::npos) {
        return finish(Result(BurnOutcome::RightsRefused, FailureCause::NoRights,
                             LineFailure(number, LastLine(lastOutput))),
                      sent);
    }
    if (!options.Verify) {
        return finish(Result(BurnOutcome::Burned, FailureCause::None), sent);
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
        if (const LineStep lost = LinkLost(kept); !lost.TransportFailure.empty()) {
            checked.Outcome = BurnOutcome::TransportFailed;
            checked.Failure = {CauseOf(lost.Fault, false)};
            checked.Check = Verification::Off;
            checked.Detail = kStepReadBackLink + lost.TransportFailure;
            checked.NothingKept = false;
        }
    }
    return finish(std::move(checked), sent);
}

}  // namespace quenlor
