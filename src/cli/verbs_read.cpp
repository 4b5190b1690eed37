// read: what a box holds now (its hardware identity, and its serial and MAC through the
// read-back's own read forms) and what the ledger says of that serial.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "burn/box_identity.h"
#include "burn/burn_texts.h"
#include "burn/model_recognition.h"
#include "burn/model_table.h"
#include "burn/recipes.h"
#include "burn/serial_rules.h"
#include "cli/burn_ledger.h"
#include "cli/cli_verbs.h"
#include "discovery/device_probe.h"
#include "ledger/ledger_lookup.h"
#include "ledger/record_path.h"
#include "link/adb_connect.h"
#include "link/command_runner.h"
#include "link/ipv4_text.h"
#include "link/link_texts.h"
#include "link/probes.h"
#include "text/standard_output.h"
#include "text/terminal_text.h"

namespace quenlor::cli {
namespace {

// Port 0 and ModelIndex -1 stand for "not given". Port's option accepts 1 to 65535 only, so a
// typed value cannot be mistaken for the default.
struct ReadArgs {
    std::string Ip;
    int Port = 0;
    std::string ModelName;
    int ModelIndex = -1;
    std::string Format = "text";
    std::string Ledger;
    bool NoLedger = false;
};

constexpr int kPortProbeMs = 200;

// Escapes the reason because it can carry text that came back from adb or the box.
void Fail(const std::string& why) {
    std::fprintf(stderr, "quenlor-cli: read: %s\n", EscapeForTerminal(why).c_str());
}

// The model the box reports, asked on --port or the first ADB port that answers.
std::optional<int> RecogniseBox(const std::string& address, int port) {
    ProbeOptions options;
    options.ProbeTimeoutMs = kPortProbeMs;
    // Only when no port was given are the ADB ports searched; a result that is still 0 means that
    // none answered.
    if (port == 0) {
        port = FindAdbPort(address, options, SystemProbes());
    }
    if (port == 0) {
        Fail(kStepConnect + address + " 无响应");
        return std::nullopt;
    }
    CommandRunner& runner = SystemRunner();
    const std::string endpoint = address + ":" + std::to_string(port);
    // Drops a connection adb may still hold to this endpoint, so the connect below starts afresh.
    // The result is ignored, as there may be nothing to disconnect.
    runner.Run("adb disconnect " + endpoint);
    std::string refusal;
    if (AdbConnect(address, port, runner, SystemProbes(), &refusal) !=
        AdbConnectOutcome::Connected) {
        // AdbConnect may fail without filling in a refusal; the message then falls back to the
        // text for adb not having started.
        Fail(kStepConnect + (refusal.empty() ? std::string(kMsgAdbNotStarted) : refusal));
        return std::nullopt;
    }
    const SendLine send = BoxLineSender(runner, endpoint);
    ModelReading reading;
    // The model is asked only once adb reports the device ready. A transport failure while waiting
    // is put in the same Failure field ReadBoxModel uses, so one check below covers both steps.
    if (const LineStep ready = send("adb wait-for-device"); !ready.TransportFailure.empty()) {
        reading.Failure = ready.TransportFailure;
    } else {
        reading = ReadBoxModel(endpoint, send);
    }
    if (!reading.Failure.empty()) {
        Fail(kStepReadModel + reading.Failure);
        return std::nullopt;
    }
    // The box answered, but with a model the table does not know; the message asks the operator to
    // name it with --model.
    if (reading.ModelIndex == kModelNotRecognised) {
        Fail("型号未识别, 请用 --model 指定");
        return std::nullopt;
    }
    return reading.ModelIndex;
}

// The ledger's latest record of the serial; nothing when it names none or cannot be read
// (said on standard error).
std::optional<ledger::LedgerRecord> Account(const ReadArgs& args, const std::string& serial) {
    // The ledger is not even opened when --no-ledger was given or the box holds no serial.
    if (args.NoLedger || serial.empty()) {
        return std::nullopt;
    }
    const std::unique_ptr<ledger::Ledger> book = OpenLedgerOrSay(args.Ledger);
    if (!book) {
        return std::nullopt;
    }
    try {
        // A full-length serial is looked up directly; only a shorter one needs the scan below.
        if (serial.size() >= kSerialLength) {
            return ledger::LatestRecordOf(*book, serial);
        }
        // aml_keys keeps the first 20 characters: the latest record of a serial that begins so.
        const std::string start = ledger::PoolKey(serial);
        std::optional<ledger::LedgerRecord> latest;
        for (ledger::LedgerRecord& record : book->RecordsSince("")) {
            if (ledger::PoolKey(record.Serial).rfind(start, 0) == 0) {
                // Each match replaces the one before, so the last one stands. This gives the
                // latest record because the records come oldest first; if records 2 and 5 match, 5
                // is returned.
                latest = std::move(record);
            }
        }
        return latest;
    } catch (const ledger::LedgerError& e) {
        std::fprintf(stderr, "quenlor-cli: %s\n", e.what());
        return std::nullopt;
    }
}

// Serial and MAC are null when the box could not be read, which keeps that case apart from a box
// that was read and holds an empty value. The ledger field is null when there is no record to
// show.
std::string Json(const std::string& address, int port, const std::string& model,
                 const BoxIdentity& box, const std::optional<ledger::LedgerRecord>& record) {
    const auto orNull = [&box](const std::string& text) {
        return box.Readable ? JsonStringLiteral(text) : std::string("null");
    };
    std::string ledgerText = "null";
    if (record) {
        // As every JSON time: ISO 8601 UTC, the ledger's own form.
        ledgerText = "{\"time\": " + JsonStringLiteral(record->Time) +
                     ", \"bench\": " + JsonStringLiteral(record->Bench) +
                     ", \"address\": " + JsonStringLiteral(record->Address) +
                     ", \"outcome\": " + JsonStringLiteral(record->Outcome) +
                     ", \"box_id\": " + JsonStringLiteral(record->BoxId) + ", \"duplicate\": " +
                     (ledger::IsDuplicate(*record, box.BoxId) ? "true" : "false") + "}";
    }
    return "{\"address\": " + JsonStringLiteral(address) + ", \"port\": " + std::to_string(port) +
           ", \"model\": " + JsonStringLiteral(model) +
           ", \"box_id\": " + JsonStringLiteral(box.BoxId) +
           ", \"readable\": " + (box.Readable ? "true" : "false") +
           ", \"serial\": " + orNull(box.Serial) + ", \"mac\": " + orNull(box.Mac) +
           ", \"ledger\": " + ledgerText + "}\n";
}

// The text form for the operator. An unreadable box gets its identity and the note on why, and
// nothing about serial, MAC or ledger.
std::string Text(const std::string& address, int port, const std::string& model,
                 const BoxIdentity& box, const std::optional<ledger::LedgerRecord>& record,
                 bool askedLedger) {
    std::string text =
        "机顶盒: " + address + ":" + std::to_string(port) + "\n型号: " + model + "\n";
    const auto orNone = [](const std::string& value) { return value.empty() ? "(无)" : value; };
    text += "盒子标识: " + orNone(box.BoxId) + "\n";
    if (!box.Readable) {
        return text + box.Note + "\n";
    }
    text += "串号: " + orNone(box.Serial) + "\n";
    text += "MAC: " + orNone(box.Mac) + "\n";
    if (!box.Note.empty()) {
        text += "说明: " + box.Note + "\n";
    }
    if (record) {
        text += "记录: " + ledger::LocalTimeText(record->Time) + " · " + record->Bench + " · " +
                record->Address + " · " + record->Outcome + "\n";
        // A clone: the box holds a serial the ledger gave another box.
        if (ledger::IsDuplicate(*record, box.BoxId)) {
            text += ledger::DuplicateText(*record) + "\n";
        }
    } else if (askedLedger && !box.Serial.empty()) {
        text += "记录: 不在记录中\n";
    }
    return text;
}

// Checks the arguments before touching the box, then settles the model, reads the identity through
// that model's recipe, and looks the serial up last. Wrong arguments give kExitUsage; a box that
// cannot be reached or read gives kExitFailed.
int RunRead(const ReadArgs& args, bool modelByName, bool modelByIndex) {
    const std::optional<std::uint32_t> numbers = ParseIpv4(args.Ip, Ipv4Form::Typed);
    if (!numbers) {
        std::fprintf(stderr, "quenlor-cli: --ip: not a dotted IPv4 address: %s\n", args.Ip.c_str());
        return kExitUsage;
    }
    if (args.Format != "text" && args.Format != "json") {
        std::fprintf(stderr, "quenlor-cli: --format: text or json, not %s\n", args.Format.c_str());
        return kExitUsage;
    }
    // From here on the address is used as FormatIpv4 writes it, not as it was typed.
    const std::string address = FormatIpv4(*numbers);
    int model = args.ModelIndex;
    if (modelByName) {
        model = FindModel(args.ModelName);
    }
    // One range check covers an index out of bounds and a name FindModel did not find. It protects
    // the lookup in ModelTable below and is skipped when the model is still to be recognised.
    if ((modelByName || modelByIndex) && (model < 0 || model >= kModelCount)) {
        std::fprintf(stderr, "quenlor-cli: read: no such model (see: quenlor-cli models)\n");
        return kExitUsage;
    }
    // The window never shows the port probes' diagnostic lines; neither does this verb.
    SetDiagnosticSink({});
    if (!modelByName && !modelByIndex) {
        // Here alone is the --port value used. With a model given on the command line the box is
        // not asked for its model, and the port plays no part.
        const std::optional<int> recognised = RecogniseBox(address, args.Port);
        if (!recognised) {
            return kExitFailed;
        }
        model = *recognised;
    }
    const int recipe = RecipeForModel(model);
    const std::string modelName(ModelTable[static_cast<std::size_t>(model)].Name);
    const BoxIdentity box = ReadBoxIdentity(recipe, address, SystemRunner(), SystemProbes());
    // A Failure stops with a message and no report. That differs from a box that answered but is
    // not Readable, which still gets its report below.
    if (!box.Failure.empty()) {
        Fail(box.Failure);
        return kExitFailed;
    }
    // Without a readable serial there is nothing to look up, so the ledger is left alone.
    const std::optional<ledger::LedgerRecord> record =
        box.Readable ? Account(args, box.Serial) : std::nullopt;
    // The port reported is the recipe's, which need not be the one the model was asked on.
    const int port = RecipePort(recipe);
    const std::string out = args.Format == "json"
                                ? Json(address, port, modelName, box, record)
                                : Text(address, port, modelName, box, record, !args.NoLedger);
    WriteStandardOutput(out.data(), out.size());
    // An unreadable box exits with failure even though its report was printed, so a script should
    // check the exit code as well as the output.
    return box.Readable ? kExitOk : kExitFailed;
}

}  // namespace

void AddReadVerbs(CLI::App& app, VerbTable& verbs) {
    // Static, so it outlives this function for the options bound to it, and the callback below can
    // use it without capturing it.
    static ReadArgs args;
    CLI::App* read = app.add_subcommand(
        "read",
        "Read the box id, serial and MAC a box holds now, and the ledger's record of that "
        "serial");
    read->add_option("--ip", args.Ip, "The box's dotted IPv4 address")->required();
    read->add_option("--port", args.Port,
                     "The ADB port to ask the box its model on (default: the first of 5555, "
                     "5888, 30016 that answers)")
        ->check(CLI::Range(1, 65535));
    CLI::Option* byName = read->add_option("--model", args.ModelName,
                                           "Model name (default: recognised from the box)");
    CLI::Option* byIndex = read->add_option("--model-index", args.ModelIndex, "Model index");
    // CLI11 records the exclusion on both options, so giving the two together is refused in either
    // order. RunRead can therefore take at most one of its flags as true.
    byName->excludes(byIndex);
    read->add_option("--format", args.Format, "text or json")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    AddLedgerLocationOption(read, args.Ledger);
    read->add_flag("--no-ledger", args.NoLedger, "Do not look the serial up in the ledger");
    verbs.Add(read, [byName, byIndex] {
        // The options' counts tell a given model from a default; the value alone could not, as an
        // explicit --model-index -1 equals the default.
        return RunRead(args, byName->count() != 0, byIndex->count() != 0);
    });
}

}  // namespace quenlor::cli
