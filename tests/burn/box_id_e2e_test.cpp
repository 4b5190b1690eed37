// The box id a burn reads before its first write, through the real adb client and a simulated
// box's own shell.
#include <gtest/gtest.h>

#include <string>

#include "burn/burn_serial.h"
#include "burn/model_table.h"
#include "discovery/device_probe.h"
#include "e2e_support.h"
#include "link/probes.h"
#include "recording_runner.h"
#include "sample_serials.h"
#include "simulated_boxes.h"

namespace quenlor::test {
namespace {

// A box swapped between the scan and the burn is another box: the burn reports the id it read
// just before its first write, not the scan's.
TEST(BurnBoxId, TheBurnReadsTheBoxThatIsThereNow) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const std::string address = "127.0.61.21";
    BoxSpec spec = Box(address, {5555});
    spec.ChangeAfterRounds = 1;
    spec.LaterCid = "0123456789abcdef0123456789abcdef";
    SimulatedBoxes boxes({spec});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const std::string scanned = boxes.CidOf(0);
    EXPECT_EQ(ProbeDevice(address, ProbeOptions{}, SystemRunner(), SystemProbes()).BoxId, scanned);

    BurnOptions options;
    options.ExpectedModel = FindModel("EC6108V9");  // the box reports none: the choice stands
    RecordingRunner runner;
    const BurnResult result = BurnSerial(4, address, kSerial, runner, SystemProbes(), options);
    EXPECT_EQ(result.Outcome, BurnOutcome::Burned) << result.Detail;
    EXPECT_TRUE(result.BoxIdRead);
    EXPECT_EQ(result.BoxId, "0123456789abcdef0123456789abcdef");
    EXPECT_NE(result.BoxId, scanned);
}

}  // namespace
}  // namespace quenlor::test
