#include "burn/burn_serial.h"

#include <optional>

#include "burn/read_back.h"
#include "burn/recipes.h"
#include "burn/serial_rules.h"
#include "link/adb_connect.h"

namespace quenlor {

namespace {

BurnResult Result(BurnOutcome outcome) {
    BurnResult result;
    result.Outcome = outcome;
    return result;
}

}  // namespace

BurnResult BurnSerialEx(int recipeId, const std::string& address, const std::string& serial,
                        CommandRunner& runner, Prober& prober, const BurnOptions& options) {
    // Every derived text is made before anything is sent, so a box never receives half a
    // recipe because of its serial.
    const std::optional<RecipePlan> plan = PlanRecipe(recipeId, address, serial);

    // Ends every connection of the shared client, including a scan's, so that the plain
    // "adb shell" lines below reach this box alone.
    const CommandResult disconnect = runner.Run("adb disconnect");
    if (!plan) {
        return Result(BurnOutcome::NoRecipe);
    }
    if (!disconnect.Started) {
        return Result(BurnOutcome::AdbNotStarted);
    }
    switch (AdbConnectEx(address, plan->Port, runner, prober)) {
        case AdbConnectOutcome::Connected:
            break;
        case AdbConnectOutcome::AdbNotStarted:
            return Result(BurnOutcome::AdbNotStarted);
        case AdbConnectOutcome::PortClosed:
        case AdbConnectOutcome::Refused:
            return Result(BurnOutcome::NotConnected);
    }
    std::string lastOutput;
    for (const std::string& line : plan->Lines) {
        CommandResult result = runner.Run(line);
        if (!result.Started) {
            // The line never reached the box; calling that a burn would be a lie.
            return Result(BurnOutcome::AdbNotStarted);
        }
        lastOutput = std::move(result.Output);
    }
    if (!plan->RefusalMark.empty() && lastOutput.find(plan->RefusalMark) != std::string::npos) {
        return Result(BurnOutcome::RightsRefused);
    }
    if (!options.Verify) {
        return Result(BurnOutcome::Burned);
    }
    const SendLine send = [&runner](const std::string& line) {
        CommandResult result = runner.Run(line);
        return LineStep{std::move(result.Output), result.Started ? "" : "adb could not be started"};
    };
    return ReadBackBurn(recipeId, address, serial, send);
}

bool BurnSerial(int recipeId, const std::string& address, const std::string& serial,
                CommandRunner& runner, Prober& prober) {
    return BurnSerialEx(recipeId, address, serial, runner, prober).Outcome == BurnOutcome::Burned;
}

}  // namespace quenlor
