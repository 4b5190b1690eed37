#pragma once
// Before a held serial goes back to the pool on the operator's word: a look at the box it was
// sent to. A box that still holds the serial, or only its MAC (a write whose serial line
// failed after the MAC line went through), would share its identity with the next box given
// that serial.
#include <string>

#include "burn/box_identity.h"
#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor {

struct ReleaseCheck {
    bool Refused = false;  // the box holds the serial or its MAC: it must not be freed
    std::string Text;      // why refused, or what could not be checked; empty when checked
};

// The verdict on what was read of the box at `address`: refused when it holds `serial` (aml_keys
// boxes keep only the first 20 characters, which count) or its MAC; a box not reached or not
// readable is the operator's to check, and the text says so.
ReleaseCheck JudgeRelease(const std::string& serial, const std::string& address,
                          const BoxIdentity& box);

// Reads the box at `address` with the model's read forms (connects, reads, disconnects) and
// judges it. A model the table does not know, or no address, cannot be read.
ReleaseCheck CheckBoxBeforeRelease(const std::string& serial, const std::string& address,
                                   const std::string& modelName, CommandRunner& runner,
                                   Prober& prober);

}  // namespace quenlor
