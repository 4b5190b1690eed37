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
    std::string BoxId{};  // the box's hardware identity (box_hardware_id.h); empty when none
    // Reachable, but the scan was interrupted before the box told who it is: its texts are
    // unknown, not empty.
    bool Unanswered = false;

    bool operator==(const DeviceRecord&) const = default;
};

inline constexpr int kDefaultProbeTimeoutMs = 20;
inline constexpr int kStbPort = 30306;
inline constexpr int kAdbPorts[] = {5555, 5888, 30016};

struct ProbeOptions {
    bool StbOnly = false;                         // first stage: TCP 30306 instead of ICMP echo
    int ProbeTimeoutMs = kDefaultProbeTimeoutMs;  // every reachability probe
    // Where no echo can be sent (Prober::EchoPermitted), the first stage is the ADB ports by
    // TCP in its place: found means one of them accepted. Ignored with StbOnly.
    bool AdbPortsInsteadOfEcho = false;
};

DeviceRecord ProbeDevice(const std::string& address, const ProbeOptions& options,
                         CommandRunner& runner, Prober& prober);

// The properties a box is identified by, in the order they are read: equipment, build ID,
// model.
inline constexpr const char* kIdentityProperties[] = {"ro.build.equipment", "ro.build.id",
                                                      "ro.product.model"};

// The line reading one property of the box at endpoint ("ADDRESS:PORT").
std::string PropertyLine(const std::string& endpoint, const char* property);

// The stages of ProbeDevice, for a scan that does the reachability part of many addresses
// at once and the adb part one box at a time.

// First stage: TCP to kStbPort when StbOnly, otherwise ICMP echo. Exactly one probe.
// (With AdbPortsInsteadOfEcho the first stage is FindAdbPort, and ProbeDevice does that.)
bool AnswersFirstStage(const std::string& address, const ProbeOptions& options, Prober& prober);

// The first of kAdbPorts that accepts a connection, probing no port after it; 0 when none.
int FindAdbPort(const std::string& address, const ProbeOptions& options, Prober& prober);

// The adb stage for an address whose ADB port is known: sets Port, drops this box's own
// connection (never the others' of a shared adb server, nor those of boxes identified at the
// same time), connects, and when that worked reads the three properties and the box id.
void IdentifyBox(DeviceRecord& record, int port, CommandRunner& runner);

}  // namespace quenlor
