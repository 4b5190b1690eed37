#pragma once
// What burn does for the ledger around the write command: opens it, takes "--serial next"
// from the pool, refuses a serial burnt before unless allowed, records the attempt and marks
// or returns the serial.
#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>

#include "burn/write_command.h"
#include "ledger/ledger.h"
#include "ledger/ledger_text.h"

namespace quenlor::cli {

inline constexpr int kExitReuseRefused = 3;
inline constexpr int kExitPoolEmpty = 4;
inline constexpr const char* kNextSerial = "next";
inline constexpr const char* kMsgPoolEmpty = ledger::kMsgPoolEmpty;

// Every ledger verb's --ledger.
void AddLedgerLocationOption(CLI::App* verb, std::string& location);

// The ledger at --ledger, config.ini's Ledger or the default; nothing, with the error printed,
// when it cannot be opened.
std::unique_ptr<ledger::Ledger> OpenLedgerOrSay(const std::string& location);

struct BurnLedgerArgs {
    std::string Location;
    bool NoLedger = false;
    bool AllowReuse = false;
};
void AddBurnLedgerOptions(CLI::App* burn, BurnLedgerArgs& args);

class BurnLedger {
  public:
    explicit BurnLedger(const BurnLedgerArgs& args) : args_(args) {}

    // Before the burn: replaces "next" with a serial from the pool (printing "serial: S"),
    // checks for reuse. An exit code when the burn must not go on (the reason printed).
    std::optional<int> Prepare(std::string& serial);
    // After the burn: the record, and the serial marked burnt or returned to the pool. A
    // failure to record is said on standard error; the burn's result stands.
    void Finish(const WriteRequest& request, const WriteResult& result);

  private:
    const BurnLedgerArgs& args_;
    std::unique_ptr<ledger::Ledger> ledger_;
    bool taken_ = false;  // the serial came from the pool, so a failure returns it
    bool reuse_ = false;  // the operator allowed burning a serial burnt before
};

}  // namespace quenlor::cli
