#pragma once
// Which addresses a scan visits, by mode. Pure.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/ipv4_text.h"

namespace quenlor {

enum ScanMode : int { kScanSingle = 0, kScanMulti = 1, kScanSwitch = 2 };

struct ScanRange {
    char Prefix[32] = {};  // "%d.%d.%d" of the start address
    std::uint8_t FirstHost = 0;
    std::int32_t Count = 0;  // zero or negative: nothing is probed
};

struct ScanRangeSettings {
    std::string StartIP;  // to be written as StartIP
    std::string EndIP;    // to be written as EndIP: start's first three numbers, end's last
};

// Updates range for the mode (Count is kept for a mode outside 0..2) and returns the two
// settings texts, which are written in every mode.
ScanRangeSettings ComputeScanRange(int scanMode, const Ipv4Numbers& start, const Ipv4Numbers& end,
                                   ScanRange& range);

// The addresses in probe order: mode 2 gives the 64 switch addresses, any other mode the
// range Prefix.FirstHost ... for Count addresses.
std::vector<std::string> PlanScanAddresses(int scanMode, const ScanRange& range);

}  // namespace quenlor
