#pragma once
// The operator's settings in config.ini, section "Quenlor", with the private-profile rules.
#include <string>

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
};

// config.ini in the working directory; reading never creates the file.
Settings LoadSettings();
void WriteSetting(const std::string& key, const std::string& value);

// The same against an explicit path, for tests and tools.
Settings LoadSettingsFrom(const std::string& path);
bool WriteSettingTo(const std::string& path, const std::string& key, const std::string& value);

}  // namespace quenlor
