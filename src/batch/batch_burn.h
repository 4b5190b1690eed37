#pragma once
// Burns every recognised box of a scan, each with the next free serial of the pool and its
// model's recipe, several boxes at once. Each box's lines reach that box alone (the burn's
// targeted sender), so one box's failure touches no other. A box with a serial held from an
// earlier failed burn gets that serial again; a failed box's serial goes back to the pool only
// when nothing carrying it was sent, else it is held for that box. A stop request starts no
// further box and lets the running ones finish.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "burn/burn_serial.h"
#include "discovery/device_probe.h"
#include "ledger/ledger.h"
#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor::batch {

inline constexpr int kDefaultBatchJobs = 8;
// An unrecognised box's detail.
inline constexpr const char* kDetailUnrecognised = "型号未识别";

enum class BoxState {
    Unrecognised,  // no model matched what the box reported: skipped
    NotStarted,    // a stop request, or the pool ran out, came before its turn
    Succeeded,
    Failed,
    AlreadyBurnt,  // holds a serial the ledger records as burnt, or a record names its hardware
                   // identity: left alone, nothing recorded
    Duplicate,     // holds a serial recorded for another box: two boxes share one identity (a
                   // cloned image); left alone, nothing recorded, the operator told
};

struct BoxResult {
    DeviceRecord Box;
    int ModelIndex = -1;  // -1 when not recognised
    BoxState State = BoxState::NotStarted;
    std::string Serial;  // empty when none was taken
    // The serial the box holds as far as the batch knows: the one burnt, the one sent before a
    // failure (held for the box), or the one its earlier record names; empty when none. Unlike
    // Serial, never one taken and given back.
    std::string BoxSerial;
    std::string Mac;  // taken from the serial
    Verification Check = Verification::Off;
    BurnFailure Failure{};  // why a failed burn failed; None when no burn failed
    std::string Detail;     // the operator's second line (the failed step, the read-back's finding)
    bool Recorded = false;  // the ledger holds a record of this box's burn
};

struct BatchOptions {
    int Jobs = kDefaultBatchJobs;  // boxes burnt at once (at least 1)
    bool Verify = true;
    bool Reboot = false;     // restart each box after its successful burn
    bool Overwrite = false;  // burn boxes that already hold a serial recorded as burnt
    std::string Bench;       // the records' bench name
};

struct BatchEvents {
    // From the thread that runs the box; index into the boxes given. Calls may overlap.
    std::function<void(std::size_t index, const BoxResult& box)> OnStarted;
    std::function<void(std::size_t index, const BoxResult& box)> OnFinished;
};

struct BatchDependencies {
    CommandRunner& Runner;  // shared by the boxes' threads
    Prober& Probes;
    // Called by the boxes' threads under its LockedLedger's lock: the one given, when it is one.
    ledger::Ledger& Ledger;
    ledger::Clock Clock;  // the records' time; the system's when empty
    // Set by another thread to stop starting boxes; may be null.
    const std::atomic<bool>* Stop = nullptr;
    // Where records the ledger refuses are kept for its next open; empty: nowhere.
    std::string SpoolPath{};
};

struct BatchReport {
    std::vector<BoxResult> Boxes;  // one per box given, in the same order
    bool PoolRanOut = false;       // a recognised box found no free serial
    bool Stopped = false;          // a stop request left boxes not started
    int NotRecorded = 0;           // burns whose record the ledger refused (spooled)
};

// Every box given is reported, in the order given; serials are taken in that order.
BatchReport RunBatch(const std::vector<DeviceRecord>& boxes, const BatchOptions& options,
                     const BatchDependencies& deps, const BatchEvents& events = {});

// "succeeded", "failed", "unrecognised", "not-started": the state in reports.
const char* BoxStateName(BoxState state);

}  // namespace quenlor::batch
