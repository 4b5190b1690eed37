#pragma once
// Writes one serial, and the MAC taken from it, into one box with a write recipe.
#include <functional>
#include <string>
#include <string_view>

#include "burn/burn_failure.h"
#include "link/command_runner.h"
#include "link/probes.h"
#include "link/run_command.h"

namespace quenlor {

enum class BurnOutcome {
    Burned,         // every line of the recipe reached the box (and recipe 9's rights test passed)
    NoRecipe,       // the RecipeId names no recipe; only "adb disconnect" ran
    NotConnected,   // the port did not answer or adb refused the connection
    AdbNotStarted,  // the adb client could not be started at all
    RightsRefused,  // recipe 9: the box's shell may not list /data/local
    TransportFailed,  // adb itself did not reach the box for one line (offline, closed, no answer)
    Mismatch,         // the read-back found a field that differs from what was written
    Stopped,          // the caller stopped the burn before the first line carrying the serial
    BoxRefused,       // the box's shell or tools refused a line (not found, Permission denied, ...)
    ReadFailed,       // a read of the box (before the first write, or the read-back) gave no value
    ModelChanged,     // the box reports another model than the one chosen
};

// What the read-back after the recipe's lines found.
enum class Verification {
    Off,           // not asked for, the burn failed before it, or a read failed
    Verified,      // every field read back equal
    Mismatch,      // a field read back and differs
    Unverifiable,  // the recipe has no read form, or the box lacks the read path
};

struct BurnResult {
    BurnOutcome Outcome = BurnOutcome::NotConnected;
    Verification Check = Verification::Off;
    // The operator's second line: the failed step and adb's own words, the read-back's
    // finding, or empty.
    std::string Detail;
    // Why it failed, for the operator's words; None when it did not.
    BurnFailure Failure{};
    // Why the read-back could not verify (Check Unverifiable), without the detail's prefix.
    std::string Unverified{};
    // A line carrying the serial or its MAC was sent: the box may hold the serial now, whatever
    // the outcome, so the pool must never hand it to another box.
    bool SerialSent = false;
    // The read-back read every field the recipe writes and found neither the serial nor its
    // MAC: the box holds nothing of it, and a failed burn's serial may go back to the pool.
    bool NothingKept = false;
    // What the box held before the first write, where its family can be read.
    std::string PreviousSerial{};
    std::string PreviousMac{};
    // The box's hardware identity (discovery/box_hardware_id.h), read for every family before
    // its first write: the box the serial went to, whatever the scan saw at its address. Empty
    // when the box names none or the burn ended before reading it (BoxIdRead).
    std::string BoxId{};
    bool BoxIdRead = false;
};

// What the box was found to hold just before the first write.
struct PresentIdentity {
    bool Readable = false;  // the family can be read and was: Serial and Mac are what it holds
    std::string Serial;
    std::string Mac;
    std::string BoxId{};  // read for every family, readable or not; empty when it names none
};

// Asked just before the first line that carries the serial or its MAC goes to the box. Empty to
// go on; otherwise why the burn stops there (nothing carrying the serial has been sent).
using BeforeFirstCarrying = std::function<std::string(const PresentIdentity& present)>;
// Asked before every adb call after that, while the box may hold the serial (the pool keeps
// the box's lease through a long burn); never stops it.
using WhileCarrying = std::function<void(const PresentIdentity& present)>;

struct BurnOptions {
    bool Verify = true;  // read back what the recipe wrote before calling the burn done
    int LineTimeLimitMs = kAdbCallLimitMs;  // each line's limit; tests shorten it
    BeforeFirstCarrying BeforeCarrying{};   // may be empty
    WhileCarrying DuringCarrying{};         // may be empty
    // The model chosen for the box (a ModelTable index). Just before the first write the box's
    // properties are read again, and a box recognised as another model stops the burn. A box
    // recognised as none goes on: the operator may have chosen its model by hand because no
    // rule knows it. -1: no check.
    int ExpectedModel = -1;
};

// What one adb line sent to the box during a burn gave.
struct LineStep {
    std::string Output;
    // Empty when adb reached the box; otherwise why not, in adb's own words or ours (time-out).
    std::string TransportFailure;
    bool AdbMissing = false;          // the adb client could not be started at all
    AdbFault Fault = AdbFault::None;  // what TransportFailure says went wrong
};

// Sends one command line to the box a burn is working on (targeted and time-limited).
using SendLine = std::function<LineStep(const std::string& commandLine)>;

// The SendLine of a burn on the box at endpoint ("ADDRESS:PORT"): every line runs with
// ANDROID_SERIAL=endpoint in adb's environment, so it reaches that box alone whatever else
// the adb server is connected to, and is ended past the time limit. A line whose output shows
// that adb itself did not reach the box (offline, closed, unauthorized, ...) is a transport
// failure in adb's words; what the box's shell printed is left to the caller.
SendLine BoxLineSender(CommandRunner& runner, const std::string& endpoint,
                       int timeLimitMs = kAdbCallLimitMs);

// Connects on the recipe's port and sends the recipe's lines in order, then reads back.
// The serial is not validated here; the write command has done that.
BurnResult BurnSerial(int recipeId, const std::string& address, const std::string& serial,
                      CommandRunner& runner, Prober& prober, const BurnOptions& options = {});

}  // namespace quenlor
