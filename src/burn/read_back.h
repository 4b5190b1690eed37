#pragma once
// Reading back what a recipe wrote, before a burn is called done. The plan comes from what the
// recipe table says each line writes; partitions are read through a hex dump made on the box,
// since the terminal of adb's shell would alter raw bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "burn/burn_serial.h"
#include "burn/recipes.h"

namespace quenlor {

inline constexpr const char* kMsgVerified = "已校验: 串号与 MAC 已读回一致";
inline constexpr const char* kMismatchPrefix = "校验失败: ";
// A mismatch reads: kMismatchPrefix FIELD kMismatchExpected VALUE kMismatchRead VALUE ".
inline constexpr const char* kMismatchExpected = " 应为 \"";
inline constexpr const char* kMismatchRead = "\", 读回 \"";
inline constexpr const char* kUnverifiedPrefix = "未校验: ";
// Why a key cannot be read on a box whose store has no read file.
inline constexpr const char* kMsgNoReadFile = "机顶盒没有读取路径";
// The finding of a model whose recipe has no read form.
inline constexpr const char* kMsgModelNotReadable = "此型号无法读回";

// One field a recipe line left on the box, and how to read it.
struct ReadBackItem {
    enum class Kind { Partition, Key };
    // Which of the serial's texts the field holds, so that what a box holds can be told.
    using Holds = HeldValue;
    Kind Where = Kind::Partition;
    Holds Content = Holds::Other;
    std::string Field;     // the operator's name for it, e.g. "mac (/dev/block/mmcblk0p4 @ 0x24)"
    std::string Expected;  // the bytes written (a key's without its trailing line end)
    // Partition: the box's path and the offset written at.
    std::string Partition;
    std::size_t Offset = 0;
    // Key: the line selecting the key's name, then the line reading its value.
    std::string SelectLine;
    std::string ReadLine;
};

// The fields a recipe's lines leave where a read reaches, in the order written, for this
// serial. Empty when none does (firmware tools) or the id names no recipe.
std::vector<ReadBackItem> PlanReadBack(int recipeId, std::string_view serial);

// The hex-dump tools tried in turn; a box may lack any of them.
inline constexpr std::size_t kHexDumpToolCount = 3;

// The line reading a partition field through hex-dump tool `tool` (0 to kHexDumpToolCount-1).
std::string PartitionReadLine(const ReadBackItem& item, std::size_t tool);

// The shell's words for a file that is not there (cat's, the shell's own).
bool IsMissingFile(std::string_view refusal);

// The bytes of a hex dump ("45 67 ab" in any line layout, "\r\n" included); nullopt when the
// text is anything else, e.g. the shell saying the tool is not found.
std::optional<std::string> ParseHexDump(std::string_view output);

// Every line a healthy box is sent during the read-back, in order, with what it answers; with
// blank, what a box that holds nothing yet (zeros, empty keys) answers to the same lines.
std::vector<std::pair<std::string, std::string>> HealthyReadBack(
    const std::vector<ReadBackItem>& items, bool blank = false);

// What one field read gave: its bytes, or why not.
struct FieldRead {
    std::optional<std::string> Bytes;  // a key's without its line end
    std::string NoTool;               // the box lacks every hex-dump tool: the field cannot be read
    std::string Refusal;              // the box refused the read, or gave nothing: its words
    std::string TransportFailure;     // adb did not reach the box
    AdbFault Fault = AdbFault::None;  // what the words of TransportFailure or Refusal say
    bool NoReadFile = false;          // NoTool: the key store has no read file
};

// Reads fields in turn; the first hex-dump tool that answers is kept for the later fields, and
// once none did, no further partition read is sent.
class FieldReader {
  public:
    explicit FieldReader(const SendLine& send) : send_(send) {}
    FieldRead Read(const ReadBackItem& item);

  private:
    FieldRead ReadPartition(const ReadBackItem& item);
    FieldRead ReadKey(const ReadBackItem& item);

    const SendLine& send_;
    std::size_t tool_ = 0;
};

struct ReadBackResult {
    Verification Check = Verification::Off;
    std::string Detail;            // the operator's line: verified, mismatch or unverifiable
    std::string Unverified{};      // unverifiable: why, without kUnverifiedPrefix
    std::string TransportFailure;  // set when adb failed during the read-back
    AdbFault TransportFault = AdbFault::None;
    std::string ReadFailure;  // set when the box refused a read or gave nothing for it
    // A mismatch's first differing field: the values in the field's form.
    std::string Expected{};
    std::string Read{};
    // Every field was read and none holds what the recipe wrote there.
    bool NothingKept = false;
};

// Reads back every field of the recipe for this serial (all of them, past a mismatch, so that
// a box keeping nothing shows), stopping only where a read fails. What is read does not depend
// on the box's address, which only names the box for the caller.
ReadBackResult VerifyRecipe(int recipeId, std::string_view address, std::string_view serial,
                            const SendLine& send);

// A burn whose lines all reached the box, with the read-back's finding folded in: a mismatch,
// a refused or empty read and a transport failure during it fail the burn.
BurnResult ReadBackBurn(int recipeId, std::string_view address, std::string_view serial,
                        const SendLine& send);

// Control characters and the bytes above ASCII as escapes, for a line to the operator.
std::string PrintableBytes(const std::string& bytes);

// A field's bytes in the form the operator knows its value by: a MAC as AA:BB:CC:DD:EE:FF, a
// serial as its text, aml_keys' hex digits decoded, a partition's padding after the value
// dropped. Bytes that are no such value are shown escaped, as PrintableBytes does.
std::string FieldText(const ReadBackItem& item, const std::string& bytes);

// What is printed for a verdict on a line of its own, for a text-only caller: "verified",
// "unverifiable: CAUSE" (the read-back's Unverified) or the mismatch line (its Detail); empty
// when there was no read-back.
std::string PlainVerdictLine(Verification check, const std::string& detail,
                             const std::string& unverified);

}  // namespace quenlor
