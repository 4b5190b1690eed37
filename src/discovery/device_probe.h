#pragma once
// Examines one IPv4 address: is anything there, which ADB port is open, and what the box
// reports about itself.
#include <string>

#include "link/command_runner.h"
#include "link/probes.h"

namespace quenlor {

struct DeviceRecord {
    bool Found = false;
    std::string Address;
    std::string Port;
    std::string Equipment;
    std::string BuildId;
    std::string Model;

    bool operator==(const DeviceRecord&) const = default;
};

inline constexpr int kDefaultProbeTimeoutMs = 20;
inline constexpr int kStbPort = 30306;
inline constexpr int kAdbPorts[] = {5555, 5888, 30016};

struct ProbeOptions {
    bool StbOnly = false;                         // first stage: TCP 30306 instead of ICMP echo
    int ProbeTimeoutMs = kDefaultProbeTimeoutMs;  // every reachability probe
};

DeviceRecord ProbeDevice(const std::string& address, const ProbeOptions& options,
                         CommandRunner& runner, Prober& prober);

}  // namespace quenlor
