/*
 * Checks the two steps that turn scan settings into the list of addresses to probe. Table cases
 * first feed a mode and two ends to ComputeScanRange, which returns the ends as text and fills a
 * ScanRange with prefix, first host and count. Further tests build such ranges by hand and pass
 * them to PlanScanAddresses, so an error in the first step cannot hide one in the second. The two
 * steps meet only in the ScanRange, whose Count can survive from an earlier computation.
 */
#include "discovery/scan_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenlor {
namespace {

using Addresses = std::vector<std::string>;

struct RangeCase {
    const char* name;
    int mode;
    Ipv4Numbers start;
    Ipv4Numbers end;
    // Placed in the range before the call, because some modes leave Count alone: mode -1 with 11
    // here must still show 11 afterwards, while single and switch overwrite it with 1.
    int countBefore;
    const char* startIp;
    const char* endIp;
    const char* prefix;
    int firstHost;
    // In multi mode this is last number minus first plus one, so 100 to 110 gives 11 and equal
    // ends give 1. Reversed ends are not swapped or clamped: 110 to 100 gives -9.
    int count;
};

TEST(ComputeScanRange, WritesRangeAndSettingsInEveryMode) {
    const RangeCase cases[] = {
        {"single",
         kScanSingle,
         {192, 168, 0, 100},
         {192, 168, 0, 110},
         0,
         "192.168.0.100",
         "192.168.0.110",
         "192.168.0",
         100,
         1},
        {"multi takes the start's first three numbers",
         kScanMulti,
         {192, 168, 0, 100},
         {10, 0, 0, 110},
         0,
         "192.168.0.100",
         "192.168.0.110",
         "192.168.0",
         100,
         11},
        {"multi equal ends",
         kScanMulti,
         {10, 0, 5, 7},
         {10, 0, 5, 7},
         0,
         "10.0.5.7",
         "10.0.5.7",
         "10.0.5",
         7,
         1},
        {"multi whole /24",
         kScanMulti,
         {10, 0, 5, 0},
         {10, 0, 5, 255},
         0,
         "10.0.5.0",
         "10.0.5.255",
         "10.0.5",
         0,
         256},
        {"multi reversed",
         kScanMulti,
         {192, 168, 0, 110},
         {192, 168, 0, 100},
         3,
         "192.168.0.110",
         "192.168.0.100",
         "192.168.0",
         110,
         -9},
        {"switch still writes the settings",
         kScanSwitch,
         {172, 16, 1, 2},
         {172, 16, 1, 9},
         5,
         "172.16.1.2",
         "172.16.1.9",
         "172.16.1",
         2,
         1},
        {"no mode keeps Count",
         -1,
         {192, 168, 3, 20},
         {192, 168, 3, 30},
         11,
         "192.168.3.20",
         "192.168.3.30",
         "192.168.3",
         20,
         11},
        {"unknown mode before any scan",
         3,
         {192, 168, 3, 20},
         {192, 168, 3, 30},
         0,
         "192.168.3.20",
         "192.168.3.30",
         "192.168.3",
         20,
         0},
        {"blank fields",
         kScanSingle,
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         0,
         "0.0.0.0",
         "0.0.0.0",
         "0.0.0",
         0,
         1},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScanRange range;
        range.Count = c.countBefore;
        const ScanRangeSettings settings = ComputeScanRange(c.mode, c.start, c.end, range);
        EXPECT_EQ(settings.StartIP, c.startIp);
        EXPECT_EQ(settings.EndIP, c.endIp);
        // Prefix is a character array, so the texts have to be compared; EXPECT_EQ would compare
        // two pointers.
        EXPECT_STREQ(range.Prefix, c.prefix);
        EXPECT_EQ(range.FirstHost, c.firstHost);
        EXPECT_EQ(range.Count, c.count);
    }
}

// Builds a range directly, which allows combinations such as a kept count that runs past .255.
// firstHost must lie in 0 to 255, since the cast to eight bits would wrap a larger number.
ScanRange Range(const char* prefix, int firstHost, int count) {
    ScanRange range;
    std::snprintf(range.Prefix, sizeof range.Prefix, "%s", prefix);
    range.FirstHost = static_cast<std::uint8_t>(firstHost);
    range.Count = count;
    return range;
}

// Both ends are included, so 100 to 110 yields 11 addresses; a first above last yields none.
Addresses Hosts(const std::string& prefix, int first, int last) {
    Addresses addresses;
    for (int host = first; host <= last; ++host) {
        addresses.push_back(prefix + "." + std::to_string(host));
    }
    return addresses;
}

// Outside switch mode the plan depends on the range's count, and a count of zero or below gives an
// empty plan. The last number never passes 255: starting at 250 with a count of 11 gives the six
// addresses .250 to .255.
TEST(PlanScanAddresses, RangeModesVisitPrefixFromFirstHostCountTimes) {
    const struct {
        const char* name;
        int mode;
        ScanRange range;
        Addresses expected;
    } cases[] = {
        {"single", kScanSingle, Range("192.168.0", 100, 1), {"192.168.0.100"}},
        {"multi rising", kScanMulti, Range("192.168.0", 100, 11), Hosts("192.168.0", 100, 110)},
        {"whole /24", kScanMulti, Range("10.9.8", 0, 256), Hosts("10.9.8", 0, 255)},
        {"zero count", kScanMulti, Range("10.9.8", 5, 0), {}},
        {"negative count", kScanMulti, Range("10.9.8", 110, -9), {}},
        {"no mode uses the kept count", -1, Range("10.9.8", 20, 2), {"10.9.8.20", "10.9.8.21"}},
        {"kept count stops at .255", -1, Range("10.9.8", 250, 11), Hosts("10.9.8", 250, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlanScanAddresses(c.mode, c.range), c.expected);
    }
}

// The pattern holds 64 addresses: third numbers 1 to 8, and within each of them hosts 101 to 108.
// It is written out in full because the order matters as well as the content.
TEST(PlanScanAddresses, SwitchModeIsTheFixedPatternWhateverTheRange) {
    const Addresses expected = {
        "192.168.1.101", "192.168.1.102", "192.168.1.103", "192.168.1.104", "192.168.1.105",
        "192.168.1.106", "192.168.1.107", "192.168.1.108", "192.168.2.101", "192.168.2.102",
        "192.168.2.103", "192.168.2.104", "192.168.2.105", "192.168.2.106", "192.168.2.107",
        "192.168.2.108", "192.168.3.101", "192.168.3.102", "192.168.3.103", "192.168.3.104",
        "192.168.3.105", "192.168.3.106", "192.168.3.107", "192.168.3.108", "192.168.4.101",
        "192.168.4.102", "192.168.4.103", "192.168.4.104", "192.168.4.105", "192.168.4.106",
        "192.168.4.107", "192.168.4.108", "192.168.5.101", "192.168.5.102", "192.168.5.103",
        "192.168.5.104", "192.168.5.105", "192.168.5.106", "192.168.5.107", "192.168.5.108",
        "192.168.6.101", "192.168.6.102", "192.168.6.103", "192.168.6.104", "192.168.6.105",
        "192.168.6.106", "192.168.6.107", "192.168.6.108", "192.168.7.101", "192.168.7.102",
        "192.168.7.103", "192.168.7.104", "192.168.7.105", "192.168.7.106", "192.168.7.107",
        "192.168.7.108", "192.168.8.101", "192.168.8.102", "192.168.8.103", "192.168.8.104",
        "192.168.8.105", "192.168.8.106", "192.168.8.107", "192.168.8.108",
    };
    // Two ranges that share nothing with the pattern must give the same list, which shows that
    // prefix, first host and count are ignored in this mode.
    EXPECT_EQ(PlanScanAddresses(kScanSwitch, Range("10.0.0", 1, 1)), expected);
    EXPECT_EQ(PlanScanAddresses(kScanSwitch, Range("", 0, 0)), expected);
}

}  // namespace
}  // namespace quenlor
