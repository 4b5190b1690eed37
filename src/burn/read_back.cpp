#include "burn/read_back.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "burn/burn_texts.h"
#include "burn/recipes.h"
#include "link/adb_verdict.h"
#include "text/terminal_text.h"

namespace quenlor {
namespace {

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

std::string HexText(std::string_view bytes, const char* separator = "") {
    std::string out;
    for (const char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x",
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
            out += "\\x" + HexText(std::string_view(&c, 1));
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

bool IsHexPair(std::string_view text) {
    return text.size() == 2 && std::isxdigit(static_cast<unsigned char>(text[0])) != 0 &&
           std::isxdigit(static_cast<unsigned char>(text[1])) != 0;
}

char HexPairByte(std::string_view pair) {
    return static_cast<char>(std::stoi(std::string(pair), nullptr, 16));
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

ReadBackResult Unverifiable(const std::string& cause) {
    ReadBackResult result = Finding(Verification::Unverifiable, kUnverifiedPrefix + cause);
    result.Unverified = cause;
    return result;
}

}  // namespace

std::vector<ReadBackItem> PlanReadBack(int recipeId, std::string_view serial) {
    std::vector<ReadBackItem> items;
    const std::optional<RecipePlan> plan = PlanRecipe(recipeId, {}, serial);
    for (const LineWrite& write : plan ? plan->Writes : std::vector<LineWrite>{}) {
        ReadBackItem item;
        item.Content = write.Content;
        item.Expected = WrittenBytes(write, serial);
        if (write.Where == Store::Partition && !item.Expected.empty()) {
            item.Where = ReadBackItem::Kind::Partition;
            item.Partition = write.Partition;
            item.Offset = write.Offset;
            char offset[24];
            std::snprintf(offset, sizeof offset, "0x%zx", write.Offset);
            item.Field = std::string(FieldLabel(write.Content)) + " (" + item.Partition + " @ " +
                         offset + ")";
        } else if (const KeyStoreFiles* store = KeyStoreOf(write.Where)) {
            const std::string key(write.Key);
            item.Where = ReadBackItem::Kind::Key;
            item.Field = key + " (" + std::string(store->Label) + ")";
            item.SelectLine = AdbShell("echo " + key + " > " + std::string(store->NameFile));
            item.ReadLine = AdbShell("cat " + std::string(store->ReadFile));
        } else {
            continue;  // a firmware tool's, a line that writes nothing, or an empty value
        }
        items.push_back(std::move(item));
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
                dump += HexText(std::string_view(bytes).substr(i, 16), " ");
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
            read.Fault = step.Fault;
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
            const std::string said = refusal.empty() ? LastLine(step.Output) : refusal;
            read.Refusal = PrintableBytes(said);
            read.Fault = FaultOf(said);
            return read;
        }
    }
    read.NoTool = kNoHexDumpTool;
    return read;
}

bool IsMissingFile(std::string_view refusal) {
    return refusal.ends_with("No such file or directory");
}

FieldRead FieldReader::ReadKey(const ReadBackItem& item) {
    FieldRead read;
    for (const std::string* line : {&item.SelectLine, &item.ReadLine}) {
        LineStep step = send_(*line);
        if (!step.TransportFailure.empty()) {
            read.TransportFailure = step.TransportFailure;
            read.Fault = step.Fault;
            return read;
        }
        // cat's own complaint about the read file (missing, refused) is not a value.
        std::string refusal = BoxRefusal(step.Output);
        if (refusal.empty() && step.Output.rfind("cat: ", 0) == 0) {
            refusal = LastLine(step.Output);
        }
        // A store without its read file (some unifykeys boxes write but never show a key): the
        // field cannot be read, as a box without a dump tool, rather than refused.
        if (line == &item.ReadLine && IsMissingFile(refusal)) {
            read.Bytes.reset();  // the name line's empty answer is no value
            read.NoTool = kMsgNoReadFile;
            read.NoReadFile = true;
            return read;
        }
        if (!refusal.empty()) {
            read.Refusal = PrintableBytes(refusal);
            read.Fault = FaultOf(refusal);
            return read;
        }
        read.Bytes = WithoutLineEnd(std::move(step.Output));
    }
    return read;
}

ReadBackResult VerifyRecipe(int recipeId, std::string_view /*address*/, std::string_view serial,
                            const SendLine& send) {
    const std::vector<ReadBackItem> items = PlanReadBack(recipeId, serial);
    if (items.empty()) {
        // The operator knows models, not recipes.
        return Unverifiable(kMsgModelNotReadable);
    }
    FieldReader reader(send);
    std::string cause;
    std::string mismatch;
    std::string expected;
    std::string readValue;
    std::size_t differing = 0;
    for (const ReadBackItem& item : items) {
        const FieldRead read = reader.Read(item);
        if (!read.TransportFailure.empty()) {
            ReadBackResult result;
            result.TransportFailure = read.TransportFailure;
            result.TransportFault = read.Fault;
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
                expected = FieldText(item, item.Expected);
                readValue = FieldText(item, *read.Bytes);
                mismatch = kMismatchPrefix + item.Field + kMismatchExpected + expected +
                           kMismatchRead + readValue + "\"";
            }
        }
    }
    if (!mismatch.empty()) {
        ReadBackResult result = Finding(Verification::Mismatch, mismatch);
        result.Expected = std::move(expected);
        result.Read = std::move(readValue);
        result.NothingKept = differing == items.size();
        return result;
    }
    if (!cause.empty()) {
        return Unverifiable(cause);
    }
    return Finding(Verification::Verified, kMsgVerified);
}

BurnResult ReadBackBurn(int recipeId, std::string_view address, std::string_view serial,
                        const SendLine& send) {
    const ReadBackResult found = VerifyRecipe(recipeId, address, serial, send);
    BurnResult result;
    result.Check = found.Check;
    result.Detail = found.Detail;
    result.Unverified = found.Unverified;
    if (!found.TransportFailure.empty()) {
        result.Outcome = BurnOutcome::TransportFailed;
        result.Failure = {CauseOf(found.TransportFault, false)};
        result.Detail = kStepReadBackLink + found.TransportFailure;
    } else if (!found.ReadFailure.empty()) {
        result.Outcome = BurnOutcome::ReadFailed;
        result.Failure = {FailureCause::ReadFailed};
        result.Detail = kStepReadBack + found.ReadFailure;
    } else if (found.Check == Verification::Mismatch) {
        result.Outcome = BurnOutcome::Mismatch;
        result.Failure = {FailureCause::Mismatch, found.Expected, found.Read};
        result.NothingKept = found.NothingKept;
    } else {
        result.Outcome = BurnOutcome::Burned;
    }
    return result;
}

std::string PlainVerdictLine(Verification check, const std::string& detail,
                             const std::string& unverified) {
    switch (check) {
        case Verification::Verified:
            return "verified";
        case Verification::Unverifiable:
            return "unverifiable: " + unverified;
        case Verification::Mismatch:
            return detail;
        case Verification::Off:
            break;
    }
    return {};
}

}  // namespace quenlor
