#pragma once
// What a station tells as it goes, one event at a time, and the two ways the command-line
// tool prints one: a JSON object on one line, and one human line lined up with the others.
// Pure. What a box reported passes text/terminal_text.h's rule in either form.
#include <chrono>
#include <string>

#include "burn/burn_serial.h"

namespace quenlor::station {

enum class EventKind { Arrived, Burning, Succeeded, Failed, Skipped, Left };

struct StationEvent {
    EventKind Kind = EventKind::Arrived;
    std::chrono::system_clock::time_point Time{};
    std::string Address;
    std::string Port;    // as found; empty when none
    std::string Model;   // the recognised model's name, else what the box reported
    std::string BoxId;   // the box's hardware identity; empty when it names none
    std::string Serial;  // the serial burnt or being burnt; empty when none
    // A finished box's own serial (batch::BoxResult::BoxSerial); not printed, for the board.
    std::string BoxSerial;
    std::string Mac;           // taken from the serial
    std::string Outcome;       // a finished box's state ("succeeded", "already-burnt", ...)
    std::string Verification;  // what the read-back found ("verified", "off", ...)
    std::string Detail;        // the operator's second line: why, in the burn's own words
    // Why a failed burn failed; not printed (Detail says it), for the window's words.
    BurnFailure Failure{};
};

// "arrived", "burning", "succeeded", "failed", "skipped", "left".
const char* EventName(EventKind kind);

// {"time": "2026-12-15T09:22:44Z", "event": ..., "address": ..., "port": 5555, "model": ...,
// "box_id": ..., "serial": ..., "mac": ..., "outcome": ..., "verification": ...,
// "detail": ...} and "\n"; the port a number (null when none), every other value a string.
std::string FormatEventJson(const StationEvent& event);

// The time, the event in the window's words, ADDRESS:PORT, model, serial, MAC, verification,
// box id and detail, in columns of fixed display width, "-" for an empty field, and "\n".
std::string FormatEventLine(const StationEvent& event);

}  // namespace quenlor::station
