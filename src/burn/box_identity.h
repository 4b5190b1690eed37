#pragma once
// What a box holds now: its serial and MAC as the read-back's own read forms find them. Read
// before a burn (so the record can say what it overwrote, and a box burnt before is not burnt
// again unasked) and on the operator's request.
#include <string>

#include "burn/burn_serial.h"
#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor {

inline constexpr const char* kMsgNoReadForm = "该型号无读取方式";

struct BoxIdentity {
    // The family has a read form and the box answered every read of it. False for firmware-tool
    // families, boxes lacking every dump tool, and reads that failed (Failure says why).
    bool Readable = false;
    std::string Serial;       // as the box keeps it; empty when nothing is there
    std::string Mac;          // AA:BB:CC:DD:EE:FF; empty when nothing is there
    std::string Note;         // what the read form cannot show (aml_keys keeps 20 characters)
    std::string Failure;      // why the box could not be reached or read; empty otherwise
    bool LinkFailed = false;  // Failure is adb's: the box was not reached, rather than refused
    AdbFault Fault = AdbFault::None;  // what adb's or the box's words in Failure say
    bool NoReadFile = false;          // the store has no read file (Note says so)
    // The box's hardware identity (discovery/box_hardware_id.h), read by ReadBoxIdentity for
    // every family, also those without a read form; empty when the box names none.
    std::string BoxId{};
};

// Reads the serial and MAC of the box `send` reaches, with recipe `recipeId`'s read forms.
BoxIdentity ReadIdentity(int recipeId, const SendLine& send);

// Connects to the box at `address` on the recipe's port, reads its box id and (where the
// family has a read form) its serial and MAC, and disconnects.
BoxIdentity ReadBoxIdentity(int recipeId, const std::string& address, CommandRunner& runner,
                            Prober& prober);

// The model the box at endpoint ("ADDRESS:PORT") reports now, read with the scan's three
// getprop lines and recognised by its rules.
struct ModelReading {
    int ModelIndex = -1;  // a ModelTable index, or kModelNotRecognised
    std::string Failure;  // adb's words, or the box's refusal; empty when read
    bool LinkFailed = false;
    AdbFault Fault = AdbFault::None;
};
ModelReading ReadBoxModel(const std::string& endpoint, const SendLine& send);

// The box id the box at endpoint reports now, in one line. Only adb's failure to reach the box
// is a failure: whatever the box answers, it names its id or none.
struct BoxIdReading {
    std::string BoxId;    // lower case; empty when the box names none
    std::string Failure;  // adb's words; empty when the box answered
    AdbFault Fault = AdbFault::None;
};
BoxIdReading ReadBoxId(const std::string& endpoint, const SendLine& send);

}  // namespace quenlor
