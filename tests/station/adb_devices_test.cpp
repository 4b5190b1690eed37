// What `adb devices` says, as the station reads it: only a connection in state "device" counts
// as a box present, and output that is not adb's list says nothing about any box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/adb_devices.h"

namespace quenlor::station {
namespace {

TEST(AdbDevices, ReadsEndpointsAndStates) {
    struct Case {
        const char* Name;
        std::string Output;
        bool Valid;
        std::vector<std::string> Listed;  // "ENDPOINT ADDRESS PORT STATE"
    };
    const std::vector<Case> cases = {
        {"empty list", "List of devices attached\n\n", true, {}},
        {"server started first",
         "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
         "List of devices attached\n127.0.0.5:5555\tdevice\n\n",
         true,
         {"127.0.0.5:5555 127.0.0.5 5555 device"}},
        {"windows line ends",
         "List of devices attached\r\n10.1.2.3:5888\toffline\r\n\r\n",
         true,
         {"10.1.2.3:5888 10.1.2.3 5888 offline"}},
        {"long form",
         "List of devices attached\n"
         "10.1.2.3:5555          device product:p model:EC6108V9 device:d transport_id:4\n"
         "emulator-5554 unauthorized usb:1-1 transport_id:2\n",
         true,
         {"10.1.2.3:5555 10.1.2.3 5555 device", "emulator-5554 emulator-5554 0 unauthorized"}},
        {"a usb serial with a colon",
         "List of devices attached\nab:cd\tdevice\n",
         true,
         {"ab:cd ab:cd 0 device"}},
        {"no server", "adb: cannot connect to daemon at tcp:5037: Connection refused\n", false, {}},
        {"nothing at all", "", false, {}},
        {"lines before the header are not devices",
         "10.0.0.1:5555\tdevice\nList of devices attached\n",
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const DeviceListing listing = ParseAdbDevices(c.Output);
        EXPECT_EQ(listing.Valid, c.Valid);
        std::vector<std::string> listed;
        for (const ListedDevice& d : listing.Devices) {
            listed.push_back(d.Endpoint + " " + d.Address + " " + std::to_string(d.Port) + " " +
                             d.State);
        }
        EXPECT_EQ(listed, c.Listed);
    }
}

TEST(AdbDevices, ABoxIsPresentOnlyWithAConnectionInStateDevice) {
    const DeviceListing listing = ParseAdbDevices(
        "List of devices attached\n"
        "10.0.0.1:5555\toffline\n"
        "10.0.0.1:30016\tdevice\n"  // reconnected on its recipe's port
        "10.0.0.2:5555\toffline\n"
        "10.0.0.3:5555\tunauthorized\n"
        "10.0.0.40:5555\tdevice\n");
    EXPECT_TRUE(listing.Present("10.0.0.1"));
    EXPECT_FALSE(listing.Present("10.0.0.2"));
    EXPECT_FALSE(listing.Present("10.0.0.3"));
    EXPECT_FALSE(listing.Present("10.0.0.4")) << "an address is matched whole";
    EXPECT_FALSE(listing.Present("10.0.0.9"));
}

}  // namespace
}  // namespace quenlor::station
