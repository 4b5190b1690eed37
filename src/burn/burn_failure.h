#pragma once
// Why a burn failed, judged once where it failed (adb's verdict, the burn's steps, the
// read-back) and carried by the burn's, the batch's and the station's results. The operator's
// words for it are made in one place (burn/failure_words.h); the detail beside them keeps
// adb's or the box's own line.
#include <string>

#include "link/adb_verdict.h"

namespace quenlor {

enum class FailureCause {
    None,           // the burn did not fail, or failed before any burn (its detail says why)
    NoRecipe,       // the model has no recipe
    AdbMissing,     // the adb client could not be started for the burn
    AdbNotStarted,  // adb's server, or the client in the middle of a step, would not start
    NoBox,          // the box was never reached: port closed, connection refused
    BoxGone,        // the box was reached, then lost (offline, closed)
    Unauthorized,   // the box wants this host's key accepted on its screen
    NoAnswer,       // a time limit ran out, ours or adb's
    NoRights,       // the box's shell may not write (or, before the first write, read) there
    MissingOnBox,   // a program, file or partition the recipe names is not on the box
    Mismatch,       // the read-back found another value than the one written
    ReadFailed,     // the read-back after the writes gave no value
    NoReadPath,     // the box shows no serial to weigh before the first write
    ModelChanged,   // the box reports another model than the one chosen
    Stopped,        // the caller or a guard stopped the burn before anything carrying the serial
    Other,          // a failure that adb and the box named in no words we know
};

struct BurnFailure {
    FailureCause Cause = FailureCause::None;
    // A mismatch's two values in the field's own form (FieldText); empty otherwise.
    std::string Expected{};
    std::string Read{};
};

// The cause adb's or the box's words name. `connecting`: the box was never reached yet, so a
// link lost (or words that say nothing) mean no box was found.
FailureCause CauseOf(AdbFault fault, bool connecting);

}  // namespace quenlor
