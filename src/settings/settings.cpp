#include "settings/settings.h"

#include "settings/private_profile.h"
#include "settings/profile_encoding.h"
#include "settings/profile_file.h"

namespace quenlor {

namespace {

// Room for the longest dotted quad, 255.255.255.255.
constexpr std::size_t kAddressCapacity = 15;
constexpr std::size_t kTimeOutCapacity = 19;
constexpr std::size_t kPathCapacity = 4095;

}  // namespace

Settings LoadSettingsFrom(const std::string& path) {
    const FileBytes file = ReadWholeFile(path, kSettingsFileLimit);
    // A missing or unreadable file reads as one without the section: every value defaults.
    const std::string text =
        file.Status == FileBytes::State::Read ? DecodeProfileText(file.Bytes).Text : "";
    const Settings defaults;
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
    s.LedgerLockTimeoutMs =
        GetProfileInt(text, kSettingsSection, "LedgerLockTimeoutMs", defaults.LedgerLockTimeoutMs);
    s.LedgerStatementTimeoutMs = GetProfileInt(text, kSettingsSection, "LedgerStatementTimeoutMs",
                                               defaults.LedgerStatementTimeoutMs);
    s.LedgerIdleTimeoutMs =
        GetProfileInt(text, kSettingsSection, "LedgerIdleTimeoutMs", defaults.LedgerIdleTimeoutMs);
    s.RequireVerifiedTls =
        GetProfileInt(text, kSettingsSection, "RequireVerifiedTls", defaults.RequireVerifiedTls);
    s.ReadError = RefusedFileText(path, file.Status, kSettingsFileLimit);
    s.SerialList =
        GetProfileString(text, kSettingsSection, "SerialList", defaults.SerialList, kPathCapacity);
    return s;
}

SettingWrite WriteSettingTo(const std::string& path, const std::string& key,
                            const std::string& value) {
    const FileEdit edit = EditFileLocked(path, kSettingsFileLimit, [&](const std::string& old) {
        ProfileText text = DecodeProfileText(old);
        auto updated = SetProfileString(text.Text, kSettingsSection, key, value, NativeLineEnd());
        if (!updated) {
            return std::optional<std::string>();
        }
        text.Text = std::move(*updated);
        return EncodeProfileText(text);
    });
    return {edit.Stored, RefusedFileText(path, edit.Read, kSettingsFileLimit)};
}

Settings LoadSettings() {
    return LoadSettingsFrom(kConfigFileName);
}

void WriteSetting(const std::string& key, const std::string& value) {
    // Silent by design: the run goes on with the values in the controls.
    (void)WriteSettingTo(kConfigFileName, key, value);
}

}  // namespace quenlor
