// The window's real scan service against a box that never answers a getprop: stopping the scan
// ends the adb call it waits on, instead of leaving it to run out its time limit, and only that
// call: a burn running beside it in the same process goes on to its end.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "burn/write_command.h"
#include "link/run_command.h"
#include "sample_serials.h"
#include "simulated_boxes.h"
#include "test_adb_server.h"
#include "ui/dialog_services.h"

namespace quenlor::ui {
namespace {

using test::BoxSpec;
using test::SimulatedBoxes;
using test::TestAdbServer;

// Our own children named adb: the calls the scan started and has not reaped.
int AdbChildren() {
    int count = 0;
    const std::string self = std::to_string(::getpid());
    DIR* tasks = ::opendir(("/proc/" + self + "/task").c_str());
    if (tasks == nullptr) {
        return -1;
    }
    while (const dirent* task = ::readdir(tasks)) {
        std::ifstream children("/proc/" + self + "/task/" + task->d_name + "/children");
        for (std::string pid; children >> pid;) {
            std::ifstream comm("/proc/" + pid + "/comm");
            std::string name;
            count += (comm >> name) && name == "adb" ? 1 : 0;
        }
    }
    ::closedir(tasks);
    return count;
}

// A box whose shell never answers a getprop: the scan's identification waits on it.
BoxSpec HungBox(const std::string& address) {
    BoxSpec box;
    box.Address = address;
    box.Model = "HG680V";
    box.HangOn = "getprop";
    return box;
}

// The window's system services, in a folder of their own (returned, for removal), with their
// scan started on the first box and held there: the box has its first getprop and keeps it.
std::string StartHeldScan(const SimulatedBoxes& boxes, const std::string& address,
                          DialogServices& services) {
    char folder[] = "/tmp/quenlor-scan-stop-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        ADD_FAILURE() << "no temporary folder";
        return {};
    }
    services = MakeSystemServices(std::string(folder) + "/config.ini");
    ProbeOptions options;
    options.StbOnly = false;
    options.ProbeTimeoutMs = 200;
    EXPECT_TRUE(services.Scans->Start({address}, options, ScanEvents{}, ScanStrategy::Concurrent));
    for (int i = 0; i < 200 && boxes.CommandLog(0).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(boxes.CommandLog(0).empty());
    return folder;
}

TEST(SystemScanStop, EndsTheAdbCallTheScanWaitsOn) {
    TestAdbServer server;
    ASSERT_TRUE(server.Started());
    const BoxSpec spec = HungBox("127.0.94.10");
    SimulatedBoxes boxes({spec});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    DialogServices services;
    const std::string folder = StartHeldScan(boxes, spec.Address, services);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(AdbChildren(), 1);

    services.Scans->Stop();
    EXPECT_EQ(AdbChildren(), 0);
    // The next command of the window runs again.
    const CommandResult next = RunCommand("adb version");
    EXPECT_TRUE(next.Started);
    EXPECT_FALSE(next.Ended);
    std::filesystem::remove_all(folder);
}

TEST(SystemScanStop, LeavesABurnOnAnotherBoxRunning) {
    TestAdbServer server;
    ASSERT_TRUE(server.Started());
    const BoxSpec hung = HungBox("127.0.94.11");
    BoxSpec slow;  // slow enough that the stop comes while its burn is under way
    slow.Address = "127.0.94.12";
    slow.DelayMs = 100;
    SimulatedBoxes boxes({hung, slow});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();

    DialogServices services;
    const std::string folder = StartHeldScan(boxes, hung.Address, services);
    ASSERT_FALSE(HasFailure());

    WriteResult burnt;
    std::thread burn([&] {
        burnt = services.Burns->Write(
            {test::kSerial, slow.Address, 10}, [](auto&&...) {}, [] {});
    });
    for (int i = 0; i < 200 && boxes.CommandLog(1).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(boxes.CommandLog(1).empty());
    services.Scans->Stop();
    burn.join();
    EXPECT_EQ(burnt.Outcome, WriteOutcome::Succeeded) << burnt.Detail;
    EXPECT_EQ(burnt.Message, kMsgBurnSucceeded);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quenlor::ui
