#pragma once
// Writes one serial, and the MAC taken from it, into one box with a write recipe.
#include <string>

#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor {

enum class BurnOutcome {
    Burned,         // every line of the recipe ran (and recipe 9's rights test passed)
    NoRecipe,       // the RecipeId names no recipe; only "adb disconnect" ran
    NotConnected,   // the port did not answer or adb refused; only "adb disconnect" ran
    AdbNotStarted,  // the adb client could not be started at all
    RightsRefused,  // recipe 9: the box's shell may not list /data/local
};

// Runs "adb disconnect", connects on the recipe's port and sends the recipe's lines in order.
// The serial is not validated here; the write command has done that.
BurnOutcome BurnSerialEx(int recipeId, const std::string& address, const std::string& serial,
                         CommandRunner& runner, Prober& prober);

// True when the burn counts as done.
bool BurnSerial(int recipeId, const std::string& address, const std::string& serial,
                CommandRunner& runner, Prober& prober);

}  // namespace quenlor
