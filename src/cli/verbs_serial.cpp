/*
 * Checks a serial and prints what is derived from it, and shows or changes the stored settings.
 * AddSerialVerbs binds the arguments to shared strings that CLI11 fills during parsing; the
 * callbacks then hand them to one of the Run functions, whose result is the exit code. Answers go
 * to standard output as "label: value" lines. Reading settings begins with LoadSettings, and a
 * read error ends the verb before any value is printed. Writing goes to the config file named by
 * kConfigFileName.
 */
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "burn/serial_rules.h"
#include "cli/cli_verbs.h"
#include "ledger/ledger_text.h"
#include "ledger/location_secret.h"
#include "settings/settings.h"
#include "text/terminal_text.h"

namespace quenlor::cli {

namespace {

void PrintLine(const char* label, const std::string& value) {
    std::printf("%s: %s\n", label, value.c_str());
}

// Stored settings are text from a file anyone may have edited.
void PrintStoredLine(const char* label, const std::string& value) {
    PrintLine(label, EscapeForTerminal(value));
}

// Why a serial is refused, in the words an operator can act on; empty when it is valid.
std::string InvalidReason(const std::string& serial) {
    for (std::size_t i = 0; i < serial.size(); ++i) {
        // The cast matters: std::isxdigit is undefined for a negative char, which a byte above 127
        // can be where char is signed.
        const auto c = static_cast<unsigned char>(serial[i]);
        if (!std::isxdigit(c)) {
            // Positions are told from 1. The characters before the first bad one are plain
            // hexadecimal digits of one byte each, so the byte count is also the count an operator
            // sees.
            return "character " + std::to_string(i + 1) + " (" +
                   EscapeForTerminal(serial.substr(i, 1)) + ") is not a hexadecimal digit";
        }
    }
    if (serial.size() != kSerialLength) {
        return std::to_string(serial.size()) + " hexadecimal digits, not " +
               std::to_string(kSerialLength);
    }
    return {};
}

// An invalid serial has no MAC or texts worth showing: they would be cut from the wrong digits.
int RunSerial(const std::string& serial) {
    // The derived values below are computed only for a serial that passed this check; a refused
    // one exits as a usage error.
    const std::string reason = InvalidReason(serial);
    if (!reason.empty()) {
        PrintLine("valid", "no");
        PrintLine("reason", reason);
        return kExitUsage;
    }
    PrintLine("valid", "yes");
    PrintLine("mac", SerialToMac(serial));
    PrintLine("tagged", SerialToTaggedString(serial));
    PrintLine("escapes", SerialToMacEscapes(serial));
    return kExitOk;
}

// The short list, without origins, in a fixed order. Numbers are printed directly, while text
// values go through PrintStoredLine to be escaped.
int RunSettingsShow() {
    const Settings s = LoadSettings();
    if (!s.ReadError.empty()) {
        std::fprintf(stderr, "quenlor-cli: %s\n", s.ReadError.c_str());
        return kExitFailed;
    }
    std::printf("MultiIP: %d\n", s.MultiIP);
    PrintStoredLine("StartIP", s.StartIP);
    PrintStoredLine("EndIP", s.EndIP);
    PrintStoredLine("TimeOut", s.TimeOut);
    std::printf("reboot: %d\n", s.reboot);
    std::printf("filter: %d\n", s.filter);
    PrintStoredLine("CurrentIP", s.CurrentIP);
    std::printf("CurrentModel: %d\n", s.CurrentModel);
    std::printf("VerifyAfterWrite: %d\n", s.VerifyAfterWrite);
    return kExitOk;
}

// Each key with the value in force and where it came from: the working directory's
// config.ini, the administrator's file, or the program's default.
int RunSettingsShow(bool withOrigins) {
    // A bare "settings" keeps the short list; only "settings show" goes on to the longer one with
    // origins.
    if (!withOrigins) {
        return RunSettingsShow();
    }
    const Settings s = LoadSettings();
    if (!s.ReadError.empty()) {
        std::fprintf(stderr, "quenlor-cli: %s\n", s.ReadError.c_str());
        return kExitFailed;
    }
    // The order here is the order printed. Most values are fields of the loaded settings; the last
    // three are worked out by the ledger's own functions. The ledger location can carry a
    // password, so it is masked before it enters the list.
    const std::vector<std::pair<std::string, std::string>> inForce = {
        {"MultiIP", std::to_string(s.MultiIP)},
        {"StartIP", s.StartIP},
        {"EndIP", s.EndIP},
        {"TimeOut", s.TimeOut},
        {"reboot", std::to_string(s.reboot)},
        {"filter", std::to_string(s.filter)},
        {"CurrentIP", s.CurrentIP},
        {"CurrentModel", std::to_string(s.CurrentModel)},
        {"SerialList", s.SerialList},
        {"VerifyAfterWrite", std::to_string(s.VerifyAfterWrite)},
        {"ParallelProbe", std::to_string(s.ParallelProbe)},
        {"StationIntervalMs", std::to_string(s.StationIntervalMs)},
        {"PoolLowWarning", std::to_string(s.PoolLowWarning)},
        {"StationAbsentRounds", std::to_string(s.StationAbsentRounds)},
        {"LedgerLockTimeoutMs", std::to_string(s.LedgerLockTimeoutMs)},
        {"LedgerStatementTimeoutMs", std::to_string(s.LedgerStatementTimeoutMs)},
        {"LedgerIdleTimeoutMs", std::to_string(s.LedgerIdleTimeoutMs)},
        {"RequireVerifiedTls", std::to_string(s.RequireVerifiedTls)},
        {"Ledger", ledger::MaskPasswords(ledger::ResolveLocation("", kConfigFileName))},
        {"BenchName", ledger::BenchName(kConfigFileName)},
        {"Operator", ledger::OperatorName(kConfigFileName)},
    };
    std::vector<std::string> keys;
    for (const auto& [key, value] : inForce) {
        keys.push_back(key);
    }
    // Origins are matched to values by position, so the keys are collected in the order of inForce
    // and one origin is expected for each key.
    const std::vector<SettingOrigin> origins = SettingOrigins(keys);
    for (std::size_t i = 0; i < inForce.size(); ++i) {
        std::printf("%s: %s\t(%s)\n", inForce[i].first.c_str(),
                    EscapeForTerminal(inForce[i].second).c_str(),
                    EscapeForTerminal(origins[i].Source).c_str());
    }
    return kExitOk;
}

// The window writes silently; a tool run by hand or by a script should say when nothing was
// stored.
int RunSettingsSet(const std::string& key, const std::string& value) {
    const SettingWrite write = WriteSettingTo(kConfigFileName, key, value);
    // The error's own text is preferred; the general message with key and file name is for a
    // failed write that gave none.
    if (!write) {
        if (!write.Error.empty()) {
            std::fprintf(stderr, "quenlor-cli: %s\n", write.Error.c_str());
        } else {
            std::fprintf(stderr, "quenlor-cli: cannot write %s to %s\n", key.c_str(),
                         kConfigFileName);
        }
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

void AddSerialVerbs(CLI::App& app, VerbTable& verbs) {
    // The option keeps a reference to this string and fills it after this function has returned;
    // the copy captured by the callback keeps it alive.
    auto serial = std::make_shared<std::string>();
    CLI::App* serialCmd =
        app.add_subcommand("serial", "Check a serial and show the MAC and texts derived from it");
    serialCmd->add_option("SERIAL", *serial, "32 hexadecimal digits")->required();
    verbs.Add(serialCmd, [serial] { return RunSerial(*serial); });

    auto key = std::make_shared<std::string>();
    auto value = std::make_shared<std::string>();
    CLI::App* settingsCmd = app.add_subcommand(
        "settings", "Show the settings read from config.ini in the working directory");
    // At most one subcommand, and none is allowed too: a bare "settings" is a valid command.
    settingsCmd->require_subcommand(0, 1);
    CLI::App* setCmd =
        settingsCmd->add_subcommand("set", "Write one key of config.ini, as the window does");
    setCmd->add_option("KEY", *key, "key name, for example MultiIP")->required();
    setCmd->add_option("VALUE", *value, "value text, possibly empty")->required();
    CLI::App* showCmd = settingsCmd->add_subcommand(
        "show",
        "Every setting in force and where it came from: config.ini, the administrator's "
        "/etc/quenlor/config.ini (Windows: config.ini beside the program), or the default");
    verbs.Add(settingsCmd, [setCmd, showCmd, key, value] {
        // Without set, both remaining cases go to the same function, and whether show was typed
        // decides between the long and the short list.
        return setCmd->parsed() ? RunSettingsSet(*key, *value) : RunSettingsShow(showCmd->parsed());
    });
}

}  // namespace quenlor::cli
