#pragma once
// Reading back what a recipe wrote, before a burn is called done. The plan comes from the
// recipe's own lines, so it follows any change to them; partitions are read through a hex
// dump made on the box, since the terminal of adb's shell would alter raw bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "burn/burn_serial.h"

namespace quenlor {

inline constexpr const char* kMsgVerified = "已校验: 串号与 MAC 已读回一致";
inline constexpr const char* kMismatchPrefix = "校验失败: ";
inline constexpr const char* kUnverifiedPrefix = "未校验: ";

// One field a recipe line left on the box, and how to read it.
struct ReadBackItem {
    enum class Kind { Partition, Key };
    Kind Where = Kind::Partition;
    std::string Field;     // the operator's name for it, e.g. "mac (/dev/block/mmcblk0p4 @ 0x24)"
    std::string Expected;  // the bytes written (a key's without its trailing line end)
    // Partition: the box's path and the offset written at.
    std::string Partition;
    std::size_t Offset = 0;
    // Key: the line selecting the key's name, then the line reading its value.
    std::string SelectLine;
    std::string ReadLine;
};

// The fields of a recipe's lines that have a read form, in the order written. Empty when
// none has one (firmware tools).
std::vector<ReadBackItem> PlanReadBack(const std::vector<std::string>& recipeLines,
                                       std::string_view serial);

// The hex-dump tools tried in turn; a box may lack any of them.
inline constexpr std::size_t kHexDumpToolCount = 3;

// The line reading a partition field through hex-dump tool `tool` (0 to kHexDumpToolCount-1).
std::string PartitionReadLine(const ReadBackItem& item, std::size_t tool);

// The bytes of a hex dump ("45 67 ab" in any line layout, "\r\n" included); nullopt when the
// text is anything else, e.g. the shell saying the tool is not found.
std::optional<std::string> ParseHexDump(std::string_view output);

// Every line a healthy box is sent during the read-back, in order, with what it answers.
std::vector<std::pair<std::string, std::string>> HealthyReadBack(
    const std::vector<ReadBackItem>& items);

struct ReadBackResult {
    Verification Check = Verification::Off;
    std::string Detail;            // the operator's line: verified, mismatch or unverifiable
    std::string TransportFailure;  // set when adb failed during the read-back
};

// Reads back every field of the recipe for this serial, stopping at the first mismatch.
ReadBackResult VerifyRecipe(int recipeId, std::string_view address, std::string_view serial,
                            const SendLine& send);

// A burn whose lines all reached the box, with the read-back's finding folded in: a mismatch
// or a transport failure during it fails the burn.
BurnResult ReadBackBurn(int recipeId, std::string_view address, std::string_view serial,
                        const SendLine& send);

// What is printed for a verdict on a line of its own, for a text-only caller: "verified",
// "unverifiable: CAUSE" or the mismatch line; empty when there was no read-back.
std::string PlainVerdictLine(Verification check, const std::string& detail);

}  // namespace quenlor
