#pragma once
// The operator's settings in config.ini, section "Quenlor", with the private-profile rules.
// The file may be 8-bit text or UTF-16 with its byte-order mark; a write keeps its encoding.
#include <string>
#include <vector>

namespace quenlor {

inline constexpr const char* kConfigFileName = "config.ini";
inline constexpr const char* kSettingsSection = "Quenlor";

struct Settings {
    int MultiIP = 1;
    std::string StartIP = "192.168.0.100";
    std::string EndIP = "192.168.0.110";
    std::string TimeOut = "200";
    int reboot = 0;
    int filter = 0;
    std::string CurrentIP = "192.168.0.100";
    int CurrentModel = 0;
    std::string SerialList;  // the window's last serial list file, loaded at start
    // Read back what a burn wrote before calling it done. Only the operator (by hand or with
    // "quenlor-cli settings set") writes it; the window only reads it.
    int VerifyAfterWrite = 1;
    // The window's scan identifies many boxes through adb at once (as quenlor-cli scan does)
    // instead of one at a time. Only the operator's hand or "settings set" writes it.
    int ParallelProbe = 0;
    // The station's round: from one look at the range to the next, in milliseconds.
    int StationIntervalMs = 2000;
    // Free serials in the pool below this are worth a warning before the line stops.
    int PoolLowWarning = 20;
    // Rounds in a row a held box may leave its ADB port unanswered before the station takes it
    // as gone (adb itself keeps listing a box whose power was cut).
    int StationAbsentRounds = 2;
    // How long a PostgreSQL ledger session waits, in milliseconds, for a lock another session
    // holds, for one statement, and while a transaction is open and idle: a bench never waits
    // forever for another's lock (0: PostgreSQL's own, no limit).
    int LedgerLockTimeoutMs = 5000;
    int LedgerStatementTimeoutMs = 15000;
    int LedgerIdleTimeoutMs = 30000;
    // 1: a ledger server on another computer is used only with its certificate checked
    // (sslmode=verify-full or verify-ca); 0: it is used with a warning.
    int RequireVerifiedTls = 0;
    // Why config.ini was not read although something lies there (not a regular file, or too
    // large), for the operator; the values are then the defaults. Empty otherwise, also for a
    // missing or unreadable file, which read as defaults without a word.
    std::string ReadError;
};

struct SettingWrite {
    bool Stored = false;
    std::string Error;  // as Settings::ReadError, when that is why nothing was stored
    explicit operator bool() const { return Stored; }
};

// The administrator's defaults: a key config.ini in the working directory does not set is
// taken from here (/etc/quenlor/config.ini; on Windows config.ini beside the program;
// QUENLOR_SYSTEM_CONFIG names another, for tests). Never written by the programs.
std::string SystemConfigPath();

// Where a key's value comes from: the working directory's config.ini, the administrator's
// file, or neither (the program's default).
struct SettingOrigin {
    std::string Key;
    std::string Value;   // empty when neither file sets it
    std::string Source;  // the file's path, or "default"
};
std::vector<SettingOrigin> SettingOrigins(const std::vector<std::string>& keys);

// config.ini in the working directory, over the administrator's defaults; reading never
// creates the file.
Settings LoadSettings();
void WriteSetting(const std::string& key, const std::string& value);

// The same against an explicit path (and administrator's file: none when empty).
Settings LoadSettingsFrom(const std::string& path, const std::string& systemPath = "");
SettingWrite WriteSettingTo(const std::string& path, const std::string& key,
                            const std::string& value);

}  // namespace quenlor
