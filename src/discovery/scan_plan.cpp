#include "discovery/scan_plan.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace quenlor {

namespace {

std::string Dotted(int a, int b, int c, int d) {
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
           std::to_string(d);
}

std::vector<std::string> SwitchAddresses() {
    std::vector<std::string> addresses;
    addresses.reserve(64);
    for (int i = 1; i <= 8; ++i) {
        for (int j = 1; j <= 8; ++j) {
            addresses.push_back(Dotted(192, 168, i, 100 + j));
        }
    }
    return addresses;
}

}  // namespace

ScanRangeSettings ComputeScanRange(int scanMode, const Ipv4Numbers& start, const Ipv4Numbers& end,
                                   ScanRange& range) {
    ScanRangeSettings settings;
    settings.StartIP = Dotted(start[0], start[1], start[2], start[3]);
    settings.EndIP = Dotted(start[0], start[1], start[2], end[3]);
    std::snprintf(range.Prefix, sizeof range.Prefix, "%d.%d.%d", start[0], start[1], start[2]);
    range.FirstHost = static_cast<std::uint8_t>(start[3]);
    switch (scanMode) {
        case kScanSingle:
        case kScanSwitch:
            range.Count = 1;
            break;
        case kScanMulti:
            range.Count = end[3] - start[3] + 1;
            break;
        default:
            break;  // no mode chosen: the previous scan's Count stays
    }
    return settings;
}

std::vector<std::string> PlanScanAddresses(int scanMode, const ScanRange& range) {
    if (scanMode == kScanSwitch) {
        return SwitchAddresses();
    }
    const std::string prefix(range.Prefix,
                             std::find(std::begin(range.Prefix), std::end(range.Prefix), '\0'));
    // A Count kept from an earlier scan can outrun a later, higher start; a last number
    // above 255 is no address, so the range ends at .255.
    const int count = std::min<int>(range.Count, 256 - range.FirstHost);
    std::vector<std::string> addresses;
    for (int i = 0; i < count; ++i) {
        addresses.push_back(prefix + "." + std::to_string(range.FirstHost + i));
    }
    return addresses;
}

}  // namespace quenlor
