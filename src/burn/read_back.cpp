#include "burn/read_back.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "burn/box_command.h"
#include "burn/recipes.h"
#include "burn/serial_rules.h"
#include "link/adb_verdict.h"
#include "link/command_line.h"
#include "text/terminal_text.h"

namespace quenlor {
namespace {

struct KeyStorePaths {
    const char* Label;
    const char* NameFile;
    const char* WriteFile;
    const char* ReadFile;
};

constexpr std::array<KeyStorePaths, 2> kKeyStores{{
    {"unifykeys", "/sys/class/unifykeys/name", "/sys/class/unifykeys/write",
     "/sys/class/unifykeys/read"},
    {"aml_keys", "/sys/class/aml_keys/aml_keys/key_name", "/sys/class/aml_keys/aml_keys/key_write",
     "/sys/class/aml_keys/aml_keys/key_read"},
}};

// Each prints the bytes on its input as blank-separated pairs of hex digits, nothing else.
constexpr std::array<const char*, kHexDumpToolCount> kHexDumpTools{{
    "od -An -tx1 -v",
    R"~(hexdump -v -e '/1 \"%02x \"')~",
    R"~(busybox hexdump -v -e '/1 \"%02x \"')~",
}};

constexpr const char* kNoHexDumpTool = "盒子上没有十六进制转储工具 (od, hexdump, busybox hexdump)";

std::string AdbShell(const std::string& command) {
    return "adb shell \"" + command + "\"";
}

std::string HexText(std::string_view bytes, bool upper, const char* separator = "") {
    std::string out;
    for (const char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, upper ? "%02X" : "%02x",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += out.empty() ? "" : separator;
        out += pair;
    }
    return out;
}

}  // namespace

// A raw MAC byte is not UTF-8: every byte above ASCII is escaped too.
std::string PrintableBytes(const std::string& bytes) {
    std::string out;
    for (const char c : EscapeForTerminal(bytes)) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out += "\\x" + HexText(std::string_view(&c, 1), false);
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// "hexdump -n K -v -e '/1 "%02X"'", as recipe 10 has the box turn a value into text.
std::optional<std::string> HexDumpStageOutput(const BoxStage& stage, const std::string& input) {
    std::size_t i = 0;
    if (i < stage.Words.size() && stage.Words[i] == "busybox") {
        ++i;
    }
    if (i >= stage.Words.size() || stage.Words[i] != "hexdump") {
        return std::nullopt;
    }
    std::size_t count = input.size();
    std::optional<bool> upper;
    for (++i; i < stage.Words.size(); ++i) {
        const std::string& word = stage.Words[i];
        if (word == "-v") {
            continue;
        }
        if (i + 1 == stage.Words.size()) {
            return std::nullopt;
        }
        const std::string& value = stage.Words[++i];
        if (word == "-n") {
            const auto n = ShellNumber(value);
            if (!n) {
                return std::nullopt;
            }
            count = std::min<std::size_t>(count, *n);
        } else if (word == "-e" && (value == R"(/1 "%02X")" || value == R"(/1 "%02x")")) {
            upper = value == R"(/1 "%02X")";
        } else {
            return std::nullopt;
        }
    }
    if (!upper) {
        return std::nullopt;
    }
    return HexText(std::string_view(input).substr(0, count), *upper);
}

struct PartitionWrite {
    std::string Partition;
    std::size_t Offset = 0;
};

std::optional<PartitionWrite> DdWrite(const BoxStage& stage) {
    if (stage.Words.empty() || stage.Words.front() != "dd") {
        return std::nullopt;
    }
    PartitionWrite write;
    unsigned long long seek = 0;
    unsigned long long blockSize = 512;
    for (std::size_t i = 1; i < stage.Words.size(); ++i) {
        const std::string& word = stage.Words[i];
        const auto operand = [&word](std::string_view name) {
            return word.rfind(name, 0) == 0 ? std::optional<std::string>(word.substr(name.size()))
                                            : std::nullopt;
        };
        if (const auto of = operand("of=")) {
            write.Partition = *of;
        } else if (const auto seekText = operand("seek=")) {
            const auto number = ShellNumber(*seekText);
            if (!number) {
                return std::nullopt;
            }
            seek = *number;
        } else if (const auto sizeText = operand("bs=")) {
            const auto number = ShellNumber(*sizeText);
            if (!number || *number == 0) {
                return std::nullopt;
            }
            blockSize = *number;
        } else if (operand("if=") || operand("skip=")) {
            return std::nullopt;
        }
    }
    if (write.Partition.empty()) {
        return std::nullopt;
    }
    write.Offset = static_cast<std::size_t>(seek * blockSize);
    return write;
}

bool IsHexPair(std::string_view text) {
    return text.size() == 2 && std::isxdigit(static_cast<unsigned char>(text[0])) != 0 &&
           std::isxdigit(static_cast<unsigned char>(text[1])) != 0;
}

char HexPairByte(std::string_view pair) {
    return static_cast<char>(std::stoi(std::string(pair), nullptr, 16));
}

// Which of the serial's texts a partition write holds. The serial may be anything a direct
// caller passes; only a well-formed MAC gives raw bytes to compare.
ReadBackItem::Holds PartitionContent(const std::string& bytes, std::string_view serial) {
    const std::string mac = SerialToMac(serial);
    std::string macBytes;
    for (std::size_t i = 0; i < mac.size(); i += 3) {
        const std::string_view pair = std::string_view(mac).substr(i, 2);
        if (!IsHexPair(pair)) {
            macBytes.clear();
            break;
        }
        macBytes += HexPairByte(pair);
    }
    if (bytes == mac) {
        return ReadBackItem::Holds::MacText;
    }
    if (!macBytes.empty() && bytes == macBytes) {
        return ReadBackItem::Holds::MacBytes;
    }
    if (bytes == serial) {
        return ReadBackItem::Holds::Serial;
    }
    if (bytes == SerialToTaggedString(serial)) {
        return ReadBackItem::Holds::TaggedSerial;
    }
    return ReadBackItem::Holds::Other;
}

const char* FieldLabel(ReadBackItem::Holds content) {
    switch (content) {
        case ReadBackItem::Holds::MacText:
        case ReadBackItem::Holds::MacBytes:
        case ReadBackItem::Holds::MacHex:
            return "mac";
        case ReadBackItem::Holds::Serial:
        case ReadBackItem::Holds::TaggedSerial:
        case ReadBackItem::Holds::SerialHex:
            return "serial";
        case ReadBackItem::Holds::Other:
            break;
    }
    return "data";
}

std::string WithoutLineEnd(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    return text;
}

ReadBackResult Finding(Verification check, std::string detail) {
    ReadBackResult result;
    result.Check = check;
    result.Detail = std::move(detail);
    return result;
}

}  // namespace

std::vector<ReadBackItem> PlanReadBack(const std::vector<std::string>& recipeLines,
                                       std::string_view serial) {
    std::vector<ReadBackItem> items;
    std::array<std::string, kKeyStores.size()> selected;
    for (const std::string& line : recipeLines) {
        const auto pipeline = ParseBoxPipeline(AdbShellCommand(line));
        if (!pipeline) {
            continue;
        }
        const auto echoed = EchoOutput(pipeline->Stages.front());
        if (!echoed) {
            continue;
        }
        if (pipeline->Stages.size() == 2 && pipeline->RedirectTo.empty()) {
            if (const auto write = DdWrite(pipeline->Stages[1]); write && !echoed->empty()) {
                ReadBackItem item;
                item.Where = ReadBackItem::Kind::Partition;
                item.Expected = *echoed;
                item.Partition = write->Partition;
                item.Offset = write->Offset;
                char offset[24];
                std::snprintf(offset, sizeof offset, "0x%zx", write->Offset);
                item.Content = PartitionContent(*echoed, serial);
                item.Field = std::string(FieldLabel(item.Content)) + " (" + write->Partition +
                             " @ " + offset + ")";
                items.push_back(std::move(item));
            }
            continue;
        }
        for (std::size_t s = 0; s < kKeyStores.size(); ++s) {
            const KeyStorePaths& store = kKeyStores[s];
            if (pipeline->RedirectTo == store.NameFile && pipeline->Stages.size() == 1) {
                selected[s] = WithoutLineEnd(*echoed);
            } else if (pipeline->RedirectTo == store.WriteFile && !selected[s].empty()) {
                std::optional<std::string> value = echoed;
                const bool dumped = pipeline->Stages.size() == 2;
                if (dumped) {
                    value = HexDumpStageOutput(pipeline->Stages[1], *echoed);
                } else if (pipeline->Stages.size() > 2) {
                    value.reset();
                }
                if (!value) {
                    continue;
                }
                ReadBackItem item;
                item.Where = ReadBackItem::Kind::Key;
                const std::string text = WithoutLineEnd(*echoed);
                if (text == serial) {
                    item.Content =
                        dumped ? ReadBackItem::Holds::SerialHex : ReadBackItem::Holds::Serial;
                } else if (text == SerialToMac(serial)) {
                    item.Content =
                        dumped ? ReadBackItem::Holds::MacHex : ReadBackItem::Holds::MacText;
                }
                item.Field = selected[s] + " (" + store.Label + ")";
                item.Expected = WithoutLineEnd(*value);
                item.SelectLine = AdbShell("echo " + selected[s] + " > " + store.NameFile);
                item.ReadLine = AdbShell(std::string("cat ") + store.ReadFile);
                items.push_back(std::move(item));
            }
        }
    }
    return items;
}

std::string PartitionReadLine(const ReadBackItem& item, std::size_t tool) {
    return AdbShell("dd if=" + item.Partition + " bs=1 skip=" + std::to_string(item.Offset) +
                    " count=" + std::to_string(item.Expected.size()) + " 2>/dev/null | " +
                    kHexDumpTools.at(tool));
}

std::optional<std::string> ParseHexDump(std::string_view output) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::string bytes;
    std::size_t i = 0;
    for (;;) {
        while (i < output.size() && isSpace(output[i])) {
            ++i;
        }
        if (i == output.size()) {
            return bytes;
        }
        // Exactly two hex digits, then a blank or the end: anything else is not a dump.
        if (!IsHexPair(output.substr(i, 2)) || (i + 2 < output.size() && !isSpace(output[i + 2]))) {
            return std::nullopt;
        }
        bytes += HexPairByte(output.substr(i, 2));
        i += 2;
    }
}

std::vector<std::pair<std::string, std::string>> HealthyReadBack(
    const std::vector<ReadBackItem>& items, bool blank) {
    std::vector<std::pair<std::string, std::string>> exchange;
    for (const ReadBackItem& item : items) {
        if (item.Where == ReadBackItem::Kind::Partition) {
            const std::string bytes =
                blank ? std::string(item.Expected.size(), '\0') : item.Expected;
            // od's layout: sixteen bytes a line, each after a blank.
            std::string dump;
            for (std::size_t i = 0; i < bytes.size(); i += 16) {
                // Appended piece by piece: GCC 12 at -O3 takes " " + text + "\r\n" for an
                // overlapping copy (-Wrestrict).
                dump += ' ';
                dump += HexText(std::string_view(bytes).substr(i, 16), false, " ");
                dump += "\r\n";
            }
            exchange.emplace_back(PartitionReadLine(item, 0), dump);
        } else {
            exchange.emplace_back(item.SelectLine, "");
            exchange.emplace_back(item.ReadLine, (blank ? std::string() : item.Expected) + "\r\n");
        }
    }
    return exchange;
}

FieldRead FieldReader::Read(const ReadBackItem& item) {
    return item.Where == ReadBackItem::Kind::Partition ? ReadPartition(item) : ReadKey(item);
}

FieldRead FieldReader::ReadPartition(const ReadBackItem& item) {
    FieldRead read;
    for (; tool_ < kHexDumpToolCount; ++tool_) {
        const LineStep step = send_(PartitionReadLine(item, tool_));
        if (!step.TransportFailure.empty()) {
            read.TransportFailure = step.TransportFailure;
            return read;
        }
        if (auto dump = ParseHexDump(step.Output)) {
            if (dump->empty()) {
                // dd's own complaint goes to /dev/null with its record counts: a partition
                // the shell may not read, or a box gone, gives no bytes at all.
                read.Refusal = "读不出 " + item.Partition;
            } else {
                read.Bytes = std::move(dump);
            }
            return read;
        }
        // Only the shell saying the tool is missing sends for the next one.
        const std::string refusal = BoxRefusal(step.Output);
        if (!refusal.ends_with("not found")) {
            read.Refusal = PrintableBytes(refusal.empty() ? LastLine(step.Output) : refusal);
            return read;
        }
    }
    read.NoTool = kNoHexDumpTool;
    return read;
}

FieldRead FieldReader::ReadKey(const ReadBackItem& item) {
    FieldRead read;
    for (const std::string* line : {&item.SelectLine, &item.ReadLine}) {
        LineStep step = send_(*line);
        if (!step.TransportFailure.empty()) {
            read.TransportFailure = step.TransportFailure;
            return read;
        }
        // cat's own complaint about the read file (missing, refused) is not a value.
        std::string refusal = BoxRefusal(step.Output);
        if (refusal.empty() && step.Output.rfind("cat: ", 0) == 0) {
            refusal = LastLine(step.Output);
        }
        if (!refusal.empty()) {
            read.Refusal = PrintableBytes(refusal);
            return read;
        }
        read.Bytes = WithoutLineEnd(std::move(step.Output));
    }
    return read;
}

ReadBackResult VerifyRecipe(int recipeId, std::string_view address, std::string_view serial,
                            const SendLine& send) {
    const std::optional<RecipePlan> plan = PlanRecipe(recipeId, address, serial);
    const std::vector<ReadBackItem> items =
        plan ? PlanReadBack(plan->Lines, serial) : std::vector<ReadBackItem>{};
    if (items.empty()) {
        return Finding(Verification::Unverifiable, std::string(kUnverifiedPrefix) +
                                                       "烧写方式 (配方 " +
                                                       std::to_string(recipeId) + ") 没有读回办法");
    }
    FieldReader reader(send);
    std::string cause;
    std::string mismatch;
    std::size_t differing = 0;
    for (const ReadBackItem& item : items) {
        const FieldRead read = reader.Read(item);
        if (!read.TransportFailure.empty()) {
            ReadBackResult result;
            result.TransportFailure = read.TransportFailure;
            return result;
        }
        if (!read.Refusal.empty()) {
            ReadBackResult result;
            result.ReadFailure = item.Field + ": " + read.Refusal;
            return result;
        }
        if (!read.Bytes) {
            cause = cause.empty() ? read.NoTool : cause;
            continue;
        }
        if (*read.Bytes != item.Expected) {
            ++differing;
            if (mismatch.empty()) {
                mismatch = kMismatchPrefix + item.Field + kMismatchExpected +
                           FieldText(item, item.Expected) + kMismatchRead +
                           FieldText(item, *read.Bytes) + "\"";
            }
        }
    }
    if (!mismatch.empty()) {
        ReadBackResult result = Finding(Verification::Mismatch, mismatch);
        result.NothingKept = differing == items.size();
        return result;
    }
    if (!cause.empty()) {
        return Finding(Verification::Unverifiable, kUnverifiedPrefix + cause);
    }
    return Finding(Verification::Verified, kMsgVerified);
}

BurnResult ReadBackBurn(int recipeId, std::string_view address, std::string_view serial,
                        const SendLine& send) {
    const ReadBackResult found = VerifyRecipe(recipeId, address, serial, send);
    BurnResult result;
    result.Check = found.Check;
    result.Detail = found.Detail;
    if (!found.TransportFailure.empty()) {
        result.Outcome = BurnOutcome::TransportFailed;
        result.Detail = "读回时 adb 出错: " + found.TransportFailure;
    } else if (!found.ReadFailure.empty()) {
        result.Outcome = BurnOutcome::ReadFailed;
        result.Detail = "读回失败: " + found.ReadFailure;
    } else if (found.Check == Verification::Mismatch) {
        result.Outcome = BurnOutcome::Mismatch;
        result.NothingKept = found.NothingKept;
    } else {
        result.Outcome = BurnOutcome::Burned;
    }
    return result;
}

std::string PlainVerdictLine(Verification check, const std::string& detail) {
    switch (check) {
        case Verification::Verified:
            return "verified";
        case Verification::Unverifiable: {
            const std::string_view prefix = kUnverifiedPrefix;
            return "unverifiable: " +
                   (detail.rfind(prefix, 0) == 0 ? detail.substr(prefix.size()) : detail);
        }
        case Verification::Mismatch:
            return detail;
        case Verification::Off:
            break;
    }
    return {};
}

}  // namespace quenlor
