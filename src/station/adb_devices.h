#pragma once
// What `adb devices` says about the boxes its server is connected to: one look at every box
// at once, without a line sent to any of them. Pure.
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::station {

struct ListedDevice {
    std::string Endpoint;  // as adb names it: "ADDRESS:PORT" for a box reached over TCP
    std::string Address;   // the part before the last ':'; the whole name when there is none
    int Port = 0;          // 0 when the name carries no port
    std::string State;     // "device", "offline", "unauthorized", "connecting", ...
};

struct DeviceListing {
    // The output was adb's list (its header line was there). When false, nothing may be
    // concluded from it: adb could not be started, or its server did not answer.
    bool Valid = false;
    std::vector<ListedDevice> Devices;

    // True when the box at address has a connection in state "device" on any port: a box the
    // burn reconnected on its recipe's port is as present as on the port it was found on.
    bool Present(const std::string& address) const;
};

inline constexpr const char* kDevicesLine = "adb devices";

// Reads the output of `adb devices` (with or without -l): the server's start-up notes ("*
// daemon ...") and blank lines are skipped, "\r\n" line ends are taken as "\n".
DeviceListing ParseAdbDevices(std::string_view output);

}  // namespace quenlor::station
