#include "burn/write_command.h"

#include "burn/burn_serial.h"
#include "burn/model_table.h"
#include "burn/serial_rules.h"

namespace quenlor {
namespace {

WriteResult Result(WriteOutcome outcome, const char* message) {
    WriteResult result;
    result.Outcome = outcome;
    result.Message = message;
    return result;
}

// What the burn found that the caller's record and pool change need.
void Carry(WriteResult& result, const BurnResult& burn) {
    result.Failure = burn.Failure;
    result.Unverified = burn.Unverified;
    result.Check = burn.Check;
    result.SerialSent = burn.SerialSent;
    result.NothingKept = burn.NothingKept;
    result.PreviousSerial = burn.PreviousSerial;
    result.PreviousMac = burn.PreviousMac;
    result.BoxId = burn.BoxId;
    result.BoxIdRead = burn.BoxIdRead;
}

}  // namespace

bool AdbCanStart(CommandRunner& runner) {
    RunOptions options;
    options.TimeLimitMs = 5000;
    const CommandResult result = runner.Run("adb version", options);
    // Ended: the program is closing and starts nothing, which says nothing of adb.
    return result.Started || result.Ended;
}

std::string AdbMissingText() {
    return std::string(kMsgAdbNotFound) + "。" + kMsgAdbInstall;
}

WriteResult RunWriteCommand(const WriteRequest& request, const WriteDependencies& deps) {
    // The box and model are remembered on every press, also when the serial is refused next,
    // so the operator finds them selected again after a restart of the tool.
    if (deps.WriteSetting) {
        deps.WriteSetting("CurrentIP", request.Address);
        deps.WriteSetting("CurrentModel", std::to_string(request.ModelIndex));
    }
    if (request.SerialText.size() != kSerialLength || !IsHexSerial(request.SerialText)) {
        return Result(WriteOutcome::InvalidSerial, kMsgInvalidSerial);
    }
    BurnOptions options;
    options.Verify = request.Verify;
    options.BeforeCarrying = request.BeforeCarrying;
    options.DuringCarrying = request.DuringCarrying;
    // Chosen at the scan (or by hand): the box must still be that model when the burn starts.
    options.ExpectedModel = request.ModelIndex;
    const BurnResult burn = BurnSerial(RecipeForModel(request.ModelIndex), request.Address,
                                       request.SerialText, deps.Runner, deps.Probes, options);
    if (burn.Outcome != BurnOutcome::Burned) {
        WriteResult result = Result(WriteOutcome::Failed, kMsgBurnFailed);
        Carry(result, burn);
        result.Detail = burn.Outcome == BurnOutcome::AdbNotStarted ? AdbMissingText() : burn.Detail;
        return result;
    }
    // The restart is started before the message is shown, so it runs while the operator
    // reads it.
    if (request.RebootAfterWrite && deps.StartRestart) {
        deps.StartRestart();
    }
    WriteResult result = Result(WriteOutcome::Succeeded, kMsgBurnSucceeded);
    Carry(result, burn);
    result.Detail = burn.Detail;
    return result;
}

}  // namespace quenlor
