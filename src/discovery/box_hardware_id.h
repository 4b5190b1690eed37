#pragma once
// A box's hardware identity (box_id): what tells one box from another whatever address,
// firmware or serial it has. The eMMC's CID survives every reflash; a box without one may
// still name its SoC. Neither is a secret nor a serial of the pool.
#include <string>
#include <string_view>

namespace quenlor {

// What the box's shell runs to show both sources in one round trip. Old toolboxes have no
// grep, so cpuinfo comes whole; the echo ends the CID's line even where the file lacks a
// line end, and leaves the first line empty where there is no CID.
inline constexpr const char* kBoxIdShellCommand =
    "cat /sys/block/mmcblk0/device/cid 2>/dev/null; echo; cat /proc/cpuinfo 2>/dev/null";

// The line reading the box id of the box at endpoint ("ADDRESS:PORT").
std::string BoxIdLine(const std::string& endpoint);

// The box id in the box's answer to BoxIdLine, lower case: the CID when its first line is 32
// hex digits and not all zeros; else cpuinfo's Serial when it is hex and not all zeros; else
// empty (the box names neither). Pure.
std::string ParseBoxId(std::string_view answer);

}  // namespace quenlor
