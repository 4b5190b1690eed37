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
#include "ledger/record_path.h"

namespace quenlor::cli {

inline constexpr int kExitReuseRefused = 3;
inline constexpr int kExitPoolEmpty = 4;
// The burn ran (the box may hold the serial) but its record could not be written; it waits in
// the spool beside the ledger for the next open.
inline constexpr int kExitNotRecorded = 5;
inline constexpr const char* kNextSerial = "next";
inline constexpr const char* kMsgPoolEmpty = ledger::kMsgPoolEmpty;

// Every ledger verb's --ledger, and its --create.
void AddLedgerLocationOption(CLI::App* verb, std::string& location);

// The ledger at --ledger, config.ini's Ledger or the default, with this bench and operator,
// its server's waits bounded by config.ini, and the records an earlier run had to spool added;
// nothing, with the error printed, when it cannot be opened. A ledger file that does not exist
// is made only when `create` or --create says so (pool import), else refused.
std::unique_ptr<ledger::Ledger> OpenLedgerOrSay(const std::string& location, bool create = false);
// As OpenLedgerOrSay, for a verb that burns from the pool: also says so, naming the verb, when
// the ledger cannot be opened (nothing returned then).
std::unique_ptr<ledger::Ledger> OpenPoolLedgerOrSay(const std::string& location, const char* verb);

// The exit code of a verb that burns many boxes (batch, station), saying on standard error what
// decided it. An interrupt wins when every burn was recorded; then burns without their records
// (their serials are held, the records wait in the spool); then a failed box, the one an operator
// must go back to; then an empty pool.
int ManyBoxesExit(const char* verb, bool interrupted, int notRecorded, bool anyFailed,
                  bool poolRanOut);
// Where the records of the ledger at --ledger (resolved as above) are spooled.
std::string SpoolPathFor(const std::string& location);

struct BurnLedgerArgs {
    std::string Location;
    bool NoLedger = false;
    bool AllowReuse = false;
    bool Overwrite = false;  // burn a box that already holds a serial recorded as burnt
};
void AddBurnLedgerOptions(CLI::App* burn, BurnLedgerArgs& args);

class BurnLedger {
  public:
    explicit BurnLedger(const BurnLedgerArgs& args) : args_(args) {}

    // Before the burn: replaces "next" with the serial held for this box or the pool's next
    // (printing "serial: S"), claims a typed one in the pool, checks for reuse, and sets the
    // hook that marks the serial sent. An exit code when the burn must not go on (the reason
    // printed).
    std::optional<int> Prepare(WriteRequest& request);
    // After the burn: the record, and what the outcome does to the serial (burnt, free again,
    // held for the box). False, said on standard error, when the record could not be written
    // (it is then in the spool).
    bool Finish(const WriteRequest& request, const WriteResult& result);
    // After the burn: when the box already held a serial recorded as burnt and --overwrite was
    // not given, the refusal (said on standard error) and its exit code; the serial taken for
    // it is back in the pool and nothing is recorded. A box (of hardware identity `boxId`)
    // holding the serial of another box's record is a duplicate identity: exit 1.
    std::optional<int> Refused(const std::string& boxId);

  private:
    // Whether the pool holds a serial for a box last seen at the address (a retry may be due).
    bool HeldForABoxHere(const std::string& address);
    // The hardware identity of the box at the address now, read through adb (a connection
    // more: only on a retry); empty when it names none or cannot be reached.
    std::string BoxIdHere(const ledger::BoxRef& box);

    const BurnLedgerArgs& args_;
    std::unique_ptr<ledger::Ledger> ledger_;
    bool reuse_ = false;  // the operator allowed burning a serial burnt before
    ledger::AlreadyBurnt alreadyBurnt_ = std::make_shared<std::optional<ledger::LedgerRecord>>();
};

}  // namespace quenlor::cli
