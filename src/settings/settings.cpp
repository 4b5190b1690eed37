/*
 * Layers the working directory's settings over the administrator's file, and that over the
 * initialisers in Settings. Loading turns a whole file into text once through SettingsText, then
 * looks the keys up in that text. Writing goes the other way inside EditFileLocked: decode, change
 * one key, encode, store. Nothing is cached between calls, so a load after a write goes back to
 * the files.
 */
#include "settings/settings.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
// windows.h names its own profile calls so; ours (private_profile.h) must keep their names, in
// this file and in whatever a unity build puts after it.
#undef GetProfileString
#undef GetProfileInt

#include <filesystem>
#endif

#include "settings/private_profile.h"
#include "settings/profile_encoding.h"
#include "settings/profile_file.h"

namespace quenlor {

namespace {

// Room for the longest dotted quad, 255.255.255.255.
constexpr std::size_t kAddressCapacity = 15;
constexpr std::size_t kTimeOutCapacity = 19;
constexpr std::size_t kPathCapacity = 4095;

// The section's text of a settings file; empty when it is missing, unreadable or refused.
std::string SettingsText(const std::string& path, FileBytes::State* state = nullptr) {
    // Returns before touching *state, so the caller must initialise it; LoadSettingsFrom starts
    // with Missing, which makes an empty path count as a missing file.
    if (path.empty()) {
        return {};
    }
    const FileBytes file = ReadWholeFile(path, kSettingsFileLimit);
    // The state is handed out separately because an empty text alone cannot tell a missing file
    // from a refused one or one that is really empty.
    if (state != nullptr) {
        *state = file.Status;
    }
    return file.Status == FileBytes::State::Read ? DecodeProfileText(file.Bytes).Text : "";
}

}  // namespace

// The environment variable wins as soon as getenv finds it, even with an empty value. The empty
// path then means no administrator's file to LoadSettingsFrom, and SettingsText reads it as no
// text.
std::string SystemConfigPath() {
    if (const char* given = std::getenv("QUENLOR_SYSTEM_CONFIG"); given != nullptr) {
        return given;
    }
#ifdef _WIN32
    // Beside the program: the folder the administrator unpacked it into.
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // The returned length excludes the terminator; cutting the buffer to it keeps the unused NULs
    // out of the path.
    buffer.resize(length);
    const std::wstring folder = std::filesystem::path(buffer).parent_path().wstring();
    // The first call has no output buffer and only returns the number of UTF-8 bytes needed; the
    // second fills the string. The input length is passed explicitly, so no terminator is counted
    // into the size.
    std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, folder.c_str(),
                                                                  static_cast<int>(folder.size()),
                                                                  nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), static_cast<int>(folder.size()), utf8.data(),
                        static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8 + "\\" + kConfigFileName;
#else
    return "/etc/quenlor/config.ini";
#endif
}

// Both files are read once, before the loop, so the keys are all answered from the same contents.
// The result has one entry per key in the order asked, repeated keys included. Values are given as
// found, without the capacities and number conversion that LoadSettingsFrom applies.
std::vector<SettingOrigin> SettingOrigins(const std::vector<std::string>& keys) {
    const std::string local = SettingsText(kConfigFileName);
    const std::string systemPath = SystemConfigPath();
    const std::string system = SettingsText(systemPath);
    std::vector<SettingOrigin> origins;
    for (const std::string& key : keys) {
        if (auto value = FindProfileValue(local, kSettingsSection, key)) {
            origins.push_back({key, *value, kConfigFileName});
        } else if (auto fallback = FindProfileValue(system, kSettingsSection, key)) {
            origins.push_back({key, *fallback, systemPath});
        } else {
            // The built-in value is not looked up here: Value stays empty and only Source tells
            // that Settings' own initialiser applies.
            origins.push_back({key, "", "default"});
        }
    }
    return origins;
}

// The administrator's file is loaded by the same function with no systemPath, so the recursion
// ends after one step. Example: PoolLowWarning starts at 20; if the administrator's file sets 50
// and path does not set it, the result is 50; if path sets 5, it is 5.
Settings LoadSettingsFrom(const std::string& path, const std::string& systemPath) {
    // A missing or unreadable file reads as one without the section: every value defaults,
    // the administrator's where that file sets them.
    FileBytes::State state = FileBytes::State::Missing;
    const std::string text = SettingsText(path, &state);
    const Settings defaults = systemPath.empty() ? Settings{} : LoadSettingsFrom(systemPath);
    Settings s;
    s.MultiIP = GetProfileInt(text, kSettingsSection, "MultiIP", defaults.MultiIP);
    s.StartIP =
        GetProfileString(text, kSettingsSection, "StartIP", defaults.StartIP, kAddressCapacity);
    s.EndIP = GetProfileString(text, kSettingsSection, "EndIP", defaults.EndIP, kAddressCapacity);
    s.TimeOut =
        GetProfileString(text, kSettingsSection, "TimeOut", defaults.TimeOut, kTimeOutCapacity);
    s.reboot = GetProfileInt(text, kSettingsSection, "reboot", defaults.reboot);
    s.filter = GetProfileInt(text, kSettingsSection, "filter", defaults.filter);
    s.CurrentIP =
        GetProfileString(text, kSettingsSection, "CurrentIP", defaults.CurrentIP, kAddressCapacity);
    s.CurrentModel = GetProfileInt(text, kSettingsSection, "CurrentModel", defaults.CurrentModel);
    s.VerifyAfterWrite =
        GetProfileInt(text, kSettingsSection, "VerifyAfterWrite", defaults.VerifyAfterWrite);
    s.ParallelProbe =
        GetProfileInt(text, kSettingsSection, "ParallelProbe", defaults.ParallelProbe);
    s.StationIntervalMs =
        GetProfileInt(text, kSettingsSection, "StationIntervalMs", defaults.StationIntervalMs);
    s.PoolLowWarning =
        GetProfileInt(text, kSettingsSection, "PoolLowWarning", defaults.PoolLowWarning);
    s.StationAbsentRounds =
        GetProfileInt(text, kSettingsSection, "StationAbsentRounds", defaults.StationAbsentRounds);
    s.LedgerLockTimeoutMs =
        GetProfileInt(text, kSettingsSection, "LedgerLockTimeoutMs", defaults.LedgerLockTimeoutMs);
    s.LedgerStatementTimeoutMs = GetProfileInt(text, kSettingsSection, "LedgerStatementTimeoutMs",
                                               defaults.LedgerStatementTimeoutMs);
    s.LedgerIdleTimeoutMs =
        GetProfileInt(text, kSettingsSection, "LedgerIdleTimeoutMs", defaults.LedgerIdleTimeoutMs);
    s.RequireVerifiedTls =
        GetProfileInt(text, kSettingsSection, "RequireVerifiedTls", defaults.RequireVerifiedTls);
    // Built from the state of path alone; a ReadError in defaults is not carried over, so this
    // text concerns the operator's own file.
    s.ReadError = RefusedFileText(path, state, kSettingsFileLimit);
    s.SerialList =
        GetProfileString(text, kSettingsSection, "SerialList", defaults.SerialList, kPathCapacity);
    return s;
}

// The old contents are read and the new ones stored under one lock, so two programs changing
// different keys at once do not lose each other's change.
SettingWrite WriteSettingTo(const std::string& path, const std::string& key,
                            const std::string& value) {
    const FileEdit edit = EditFileLocked(path, kSettingsFileLimit, [&](const std::string& old) {
        ProfileText text = DecodeProfileText(old);
        // Without an updated text the callback returns an empty optional, which makes
        // EditFileLocked leave the file as it is and report Stored as false.
        auto updated = SetProfileString(text.Text, kSettingsSection, key, value, NativeLineEnd());
        if (!updated) {
            return std::optional<std::string>();
        }
        // Only the text is swapped; the rest of the decoded ProfileText goes back into
        // EncodeProfileText, which is how the file keeps its encoding.
        text.Text = std::move(*updated);
        return EncodeProfileText(text);
    });
    return {edit.Stored, RefusedFileText(path, edit.Read, kSettingsFileLimit)};
}

Settings LoadSettings() {
    return LoadSettingsFrom(kConfigFileName, SystemConfigPath());
}

void WriteSetting(const std::string& key, const std::string& value) {
    // Silent by design: the run goes on with the values in the controls.
    (void)WriteSettingTo(kConfigFileName, key, value);
}

}  // namespace quenlor
