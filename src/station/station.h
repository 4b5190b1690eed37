#pragma once
// A production line's bench: boxes are plugged in and taken out while it runs, and each box
// that arrives is burnt once. A round every interval looks at the boxes held (one `adb devices`
// for all and one TCP connect to each one's ADB port at once, no line sent to any), forgets
// those whose connection is gone or whose port stopped answering, probes and identifies
// what answers at the other addresses of the range (as the scan does, many at once), and hands
// the recognised new boxes to the batch burn on a thread of their own, so the rounds go on
// while they burn. No toolkit.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_burn.h"
#include "discovery/device_probe.h"
#include "discovery/scanner.h"
#include "ledger/ledger.h"
#include "link/command_runner.h"
#include "link/probes.h"
#include "station/station_book.h"
#include "station/station_events.h"

namespace quenlor::station {

inline constexpr int kDefaultStationIntervalMs = 2000;  // settings key StationIntervalMs
inline constexpr int kDefaultPoolLowWarning = 20;       // settings key PoolLowWarning

struct StationOptions {
    std::vector<std::string> Addresses;  // the range, in probe order (scan_plan.h)
    ProbeOptions Probe;
    int IntervalMs = kDefaultStationIntervalMs;  // from one round's start to the next's
    // When above 0, Run ends once no box has arrived or been burning for this long.
    int IdleMs = 0;
    int PoolLowWarning = kDefaultPoolLowWarning;  // free serials below this: OnPoolLow, once
    // Rounds in a row a held box's port may go unanswered before it has left.
    int AbsentRounds = kDefaultAbsentRounds;
    batch::BatchOptions Batch;
};

struct StationDependencies {
    CommandRunner& Runner;  // shared by the rounds and the burns
    Prober& Probes;
    ledger::Ledger& Ledger;   // the station serialises every call to it
    ledger::Clock Clock;      // the records' time; the system's when empty
    std::string SpoolPath{};  // where records the ledger refuses wait; empty: nowhere
};

struct StationCallbacks {
    // One at a time, from the rounds' thread or a burn's.
    std::function<void(const StationEvent& event)> OnEvent;
    // Once a run, when the pool's free serials fell below PoolLowWarning.
    std::function<void(long long freeSerials)> OnPoolLow;
    // Each kind once a run.
    std::function<void(ScanNotice notice)> OnNotice;
};

struct StationSummary {
    int Succeeded = 0;
    int Failed = 0;
    int Skipped = 0;          // unrecognised, already burnt, or not started
    int Duplicates = 0;       // boxes holding a serial recorded for another box
    int NotRecorded = 0;      // burns whose record the ledger refused (spooled)
    bool PoolRanOut = false;  // a box found no free serial: no further box was burnt
    bool Stopped = false;     // the stop request ended the run
};

class Station {
  public:
    Station(StationOptions options, StationDependencies deps, StationCallbacks callbacks);
    ~Station();  // lets the running burns finish
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Rounds until stop is set (no further box is started), the pool runs out, or the idle
    // time passes; returns once every burn under way has finished and been recorded.
    StationSummary Run(const std::atomic<bool>& stop);

    // One round, for a caller that keeps its own time; the burns it starts run on.
    void Round(const std::atomic<bool>& stop);
    // Until every burn under way has finished.
    void WaitForBurns();

    // A failed box present at address is burnt again at the next round (its held serial
    // first); false when the box there is not a failed one.
    bool Retry(const std::string& address);

    // The pool's free serials fell below PoolLowWarning (told once through OnPoolLow).
    bool PoolLow() const;
    bool PoolRanOut() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quenlor::station
