// libFuzzer target over every pure rule that reads text from outside: a box's replies, the
// operator's files and fields, packets off the network. The first byte picks the rule, the
// rest is split at zero bytes into that rule's inputs. Besides "no crash, no undefined
// behaviour", each rule checks what its callers rely on.
#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "adb_message.h"
#include "burn/model_recognition.h"
#include "burn/read_back.h"
#include "burn/recipes.h"
#include "burn/serial_rules.h"
#include "discovery/property_text.h"
#include "discovery/scan_plan.h"
#include "discovery/scan_report.h"
#include "ledger/ledger_text.h"
#include "link/command_line.h"
#include "link/echo_request.h"
#include "link/icmp_packet.h"
#include "link/ipv4_text.h"
#include "link/probe_text.h"
#include "settings/private_profile.h"
#include "shell_text.h"
#include "text/terminal_text.h"

namespace {

using namespace quenlor;

void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

std::vector<std::string> Fields(std::string_view payload, std::size_t count) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (fields.size() + 1 < count) {
        const auto zero = payload.find('\0', pos);
        if (zero == std::string_view::npos) {
            break;
        }
        fields.emplace_back(payload.substr(pos, zero - pos));
        pos = zero + 1;
    }
    fields.emplace_back(payload.substr(pos));
    fields.resize(count);
    return fields;
}

// What a reader makes of a written value: blanks (with the DOS end-of-file mark) around it go,
// then one pair of quotes.
std::string AsRead(std::string_view value) {
    constexpr std::string_view blanks = " \t\r\v\f\x1a";
    const auto first = value.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    value = value.substr(first, value.find_last_not_of(blanks) - first + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

void Profile(std::string_view payload) {
    const auto f = Fields(payload, 4);
    const std::string& text = f[0];
    FindProfileValue(text, f[1], f[2]);
    GetProfileString(text, f[1], f[2], "default", f[3].size());
    GetProfileInt(text, f[1], f[2], 7);
    ParseProfileInt(f[3], 7);
    // A value once stored reads back, and storing it again changes nothing more.
    const auto written = SetProfileString(text, f[1], f[2], f[3], "\r\n");
    if (written) {
        const auto read = FindProfileValue(*written, f[1], f[2]);
        Require(read.has_value() && *read == AsRead(f[3]));
        Require(SetProfileString(*written, f[1], f[2], f[3], "\r\n") == written);
    }
}

void Serial(std::string_view payload) {
    IsHexSerial(payload);
    SerialToMac(payload);
    SerialToTaggedString(payload);
    SerialToMacEscapes(payload);
    for (int id = -1; id <= kRecipeCount; ++id) {
        if (const auto plan = PlanRecipe(id, "192.168.1.20", payload)) {
            for (const auto& line : plan->Lines) {
                SplitCommandLine(line);
            }
        }
        // Whatever the serial, every field read has a name and a place on the box.
        for (const ReadBackItem& item : PlanReadBack(id, payload)) {
            Require(!item.Field.empty());
            Require(item.Where == ReadBackItem::Kind::Key || !item.Partition.empty());
        }
    }
}

void Addresses(std::string_view payload) {
    for (const Ipv4Form form : {Ipv4Form::Typed, Ipv4Form::Classic}) {
        if (const auto value = ParseIpv4(payload, form)) {
            Require(ParseIpv4(FormatIpv4(*value), Ipv4Form::Canonical) == value);
        }
    }
    if (const auto value = ParseIpv4(payload, Ipv4Form::Canonical)) {
        Require(FormatIpv4(*value) == payload);
    }
    ProbeTarget(payload);
}

void Scan(std::string_view payload) {
    if (payload.size() < 9) {
        return;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(payload[i]); };
    const Ipv4Numbers start{byte(0), byte(1), byte(2), byte(3)};
    const Ipv4Numbers end{byte(4), byte(5), byte(6), byte(7)};
    ScanRange range;
    range.Count = static_cast<std::int8_t>(byte(8)) * 1000;
    const int mode = byte(8) % 4;
    ComputeScanRange(mode, start, end, range);
    const auto addresses = PlanScanAddresses(mode, range);
    Require(addresses.size() <= 256);
    for (const auto& address : addresses) {
        Require(ParseIpv4(address, Ipv4Form::Canonical).has_value());
    }
}

// Checked with utf8proc's decoder, not the one under test.
bool SafeUtf8(std::string_view text, std::string_view allowedControls) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        utf8proc_int32_t c = 0;
        const auto length =
            utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &c);
        if (length <= 0) {
            return false;
        }
        if (IsUnsafeForTerminal(static_cast<char32_t>(c)) &&
            (c >= 0x80 || allowedControls.find(static_cast<char>(c)) == std::string_view::npos)) {
            return false;
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

void Report(std::string_view payload) {
    const auto f = Fields(payload, 5);
    const DeviceRecord record{true, f[0], f[1], f[2], f[3], f[4]};
    // Whatever a box or a file sends, every form is valid UTF-8 with no character a terminal
    // would act on but the line ends the form itself writes.
    const std::string escaped = EscapeForTerminal(f[0]);
    Require(SafeUtf8(escaped, ""));
    if (SafeUtf8(f[0], "") && f[0].find('\\') == std::string::npos) {
        Require(escaped == f[0]);  // plain text passes unchanged
    }
    Require(SafeUtf8(JsonStringLiteral(f[0]), ""));
    Require(DisplayWidth(escaped) <= 2 * escaped.size());
    Require(SafeUtf8(FormatRecordLines(record), "\n"));
    const std::vector<ScanRow> rows{{1, record}, {2, record}};
    Require(SafeUtf8(FormatRowsTable(rows), "\n"));
    Require(SafeUtf8(FormatRowsCsv(rows), "\n"));
    Require(SafeUtf8(FormatRowsJson(rows), "\n"));
    RecognizeModel(f[2], f[3], f[4]);
    CleanPropertyText(f[0], true);
    CleanPropertyText(f[0], false);
}

void Packet(std::string_view payload) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(payload.data()),
                                         payload.size());
    JudgeEchoPacket(bytes, true, std::nullopt);
    JudgeEchoPacket(bytes, false, uint16_t{0x1234});
    if (const auto message = IcmpMessage(bytes, true)) {
        EchoIdentifier(*message);
    }
    InternetChecksum(bytes.data(), bytes.size());
}

void Adb(std::string_view payload) {
    if (const auto header = boxsim::DecodeHeader(payload)) {
        Require(header->Magic == (header->Command ^ 0xffffffffu));
    }
    const std::string message = boxsim::EncodeMessage(boxsim::kWrte, 1, 2, payload);
    const auto decoded = boxsim::DecodeHeader(message);
    Require(decoded && decoded->DataLength == payload.size() &&
            decoded->DataChecksum == boxsim::DataChecksum(payload));
    boxsim::MapBoxPaths(payload, "/tmp/quenlor-fuzz-box");
    boxsim::ToTerminalOutput(payload);
    // A read-back's dump: two digits and a blank at least per byte.
    if (const auto bytes = ParseHexDump(payload)) {
        Require(bytes->size() * 2 <= payload.size());
    }
}

// A serial list for the pool and the ledger's CSV (the Windows journal is one): every serial
// kept is one the pool may hold, and records read from a journal write back to the same.
void Ledger(std::string_view payload) {
    const std::string text(payload);
    for (const std::string& serial : ledger::ParsePoolList(text).Serials) {
        Require(serial.size() == kSerialLength && IsHexSerial(serial) &&
                serial == ledger::PoolKey(serial));
    }
    const auto records = ledger::ParseRecordsCsv(text);
    Require(ledger::ParseRecordsCsv(ledger::FormatRecordsCsv(records)) == records);
}

// quenlor-echo's arguments: it holds cap_net_raw, so whatever it accepts must be addresses and
// a time-out within bounds, and its answer must read back for exactly those addresses.
void Echo(std::string_view payload) {
    std::vector<std::string> args;
    std::size_t pos = 0;
    for (;;) {
        const auto zero = payload.find('\0', pos);
        args.emplace_back(payload.substr(pos, zero == std::string_view::npos ? zero : zero - pos));
        if (zero == std::string_view::npos) {
            break;
        }
        pos = zero + 1;
    }
    std::string error;
    const auto request = ParseEchoArguments(args, error);
    Require(request.has_value() == error.empty());
    if (!request) {
        return;
    }
    Require(request->Addresses.size() <= kEchoMaxAddresses);
    Require(request->TimeoutMs >= 1 && request->TimeoutMs <= kEchoMaxTimeoutMs);
    for (const std::string& address : request->Addresses) {
        Require(ProbeTarget(address).has_value());
    }
    auto again = EchoArguments("helper", *request);
    again.erase(again.begin());
    const auto reparsed = ParseEchoArguments(again, error);
    Require(reparsed && reparsed->Addresses == request->Addresses &&
            reparsed->TimeoutMs == request->TimeoutMs);
    std::vector<EchoAnswer> answers;
    for (std::size_t i = 0; i < request->Addresses.size(); ++i) {
        answers.push_back(static_cast<EchoAnswer>(i % 3));
    }
    Require(ParseEchoAnswers(request->Addresses, FormatEchoAnswers(request->Addresses, answers)) ==
            answers);
    // An answer of any shape is read without harm.
    (void)ParseEchoAnswers(request->Addresses, std::string(payload));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view payload(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 10) {
        case 0:
            SplitCommandLine(payload);
            break;
        case 1:
            Profile(payload);
            break;
        case 2:
            Serial(payload);
            break;
        case 3:
            Addresses(payload);
            break;
        case 4:
            Scan(payload);
            break;
        case 5:
            Report(payload);
            break;
        case 6:
            Packet(payload);
            break;
        case 7:
            Adb(payload);
            break;
        case 9:
            Echo(payload);
            break;
        default:
            Ledger(payload);
            break;
    }
    return 0;
}
