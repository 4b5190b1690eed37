#pragma once
// The reachability stage of ProbeDevice for many addresses at once, through the Prober's
// many-address calls, stage by stage: the first stage for all, then each ADB port in turn for those
// still without one. Every address sees exactly the probes ProbeDevice would make.
#include <atomic>
#include <string>
#include <vector>

#include "discovery/device_probe.h"

namespace quenlor {

struct Reachability {
    bool Found = false;  // answered the first stage
    int Port = 0;        // the first ADB port that accepted; 0 when none
};

// One answer per address, in order. Gives up between two stages when stop is set (the
// answers are then incomplete and must not be reported).
std::vector<Reachability> ProbeReachability(const std::vector<std::string>& addresses,
                                            const ProbeOptions& options, Prober& prober,
                                            const std::atomic<bool>& stop);

}  // namespace quenlor
