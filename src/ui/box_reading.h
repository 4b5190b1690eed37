#pragma once
// What 读取 found on a box, and the texts that show it. Pure.
#include <functional>
#include <optional>
#include <string>

#include "ledger/ledger.h"

namespace quenlor::ui {

// The box's hardware identity, its serial and MAC as it keeps them, and what the ledger says
// of that serial.
struct BoxReading {
    // False when the family has no read form (Failure empty) or the box could not be reached
    // or read (Failure says why); nothing else is claimed then.
    bool Readable = false;
    std::string Serial;   // empty: the box holds none
    std::string Mac;      // AA:BB:CC:DD:EE:FF; empty: the box holds none
    std::string Note;     // what the read form cannot show
    std::string Failure;  // one line
    // The ledger's latest record of the serial read; none when it has none, or no ledger.
    std::optional<ledger::LedgerRecord> Latest;
    std::string BoxId{};  // the box's hardware identity, read for every family; empty: none
};

struct ReadingReport {
    std::string Message;  // the box and its model, or that the read failed
    std::string Detail;   // box id, serial, MAC, note and the ledger's account, one a line
    bool Failed = false;
};

// ledgerOpen false: the account reads "记录: 烧写记录不可用"; localTime turns a record's UTC
// time into the operator's.
ReadingReport MakeReadingReport(const std::string& address, const std::string& model,
                                const BoxReading& reading, bool ledgerOpen,
                                const std::function<std::string(const std::string&)>& localTime);

}  // namespace quenlor::ui
