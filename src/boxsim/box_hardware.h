#pragma once
// What a simulated box shows of its hardware identity: its eMMC's CID and its SoC's cpuinfo.
#include <filesystem>
#include <string>

#include "box_options.h"

namespace quenlor::boxsim {

// 32 hex digits that follow from the folder alone: the same box keeps its CID between runs,
// and two boxes (two folders) never share one.
std::string DerivedCid(const std::filesystem::path& dir);

// A four-core ARM SoC's /proc/cpuinfo whose Serial line shows serial (all zeros when empty).
std::string CpuInfoText(const std::string& serial);

// Writes the CID file (removes it with NoCid) and cpuinfo into the box's folder. Empty on
// success, otherwise what failed.
std::string PrepareHardware(const BoxConfig& box);

}  // namespace quenlor::boxsim
