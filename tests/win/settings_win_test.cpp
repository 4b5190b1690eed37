// The settings store on Windows' own file rules: the lock that lets writers run at once, the
// encodings kept, devices refused, and leftovers of dead writers removed.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings.h"

namespace quenlor {
namespace {

namespace fs = std::filesystem;

class WinSettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quenlor-winsettings-" + std::to_string(GetCurrentProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "config.ini").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    void Put(const fs::path& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Get() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(WinSettingsFile, WritersAtOnceAllLand) {
    constexpr int kWriters = 16;
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([this, i] {
            EXPECT_TRUE(WriteSettingTo(path_, "key" + std::to_string(i), std::to_string(i)));
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    const std::string text = Get();
    for (int i = 0; i < kWriters; ++i) {
        EXPECT_NE(text.find("\r\nkey" + std::to_string(i) + "=" + std::to_string(i) + "\r\n"),
                  std::string::npos)
            << text;
    }
}

TEST_F(WinSettingsFile, Utf16StaysUtf16) {
    const std::string before("\xFF\xFE[\0Q\0u\0e\0n\0l\0o\0r\0]\0\r\0\n\0", 24);
    Put(path_, before);
    ASSERT_TRUE(WriteSettingTo(path_, "reboot", "1"));
    EXPECT_EQ(Get(), before + std::string("r\0e\0b\0o\0o\0t\0=\0001\0\r\0\n\0", 20));
    EXPECT_EQ(LoadSettingsFrom(path_).reboot, 1);
}

TEST_F(WinSettingsFile, ADeviceIsRefused) {
    const Settings s = LoadSettingsFrom("NUL");
    EXPECT_EQ(s.ReadError, "不是普通文件: NUL");
    EXPECT_FALSE(WriteSettingTo("NUL", "MultiIP", "1"));
}

TEST_F(WinSettingsFile, LeftoversOfDeadWritersGo) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    char line[] = "cmd.exe /c exit 0";
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &child));
    WaitForSingleObject(child.hProcess, 10000);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    const fs::path dead = dir_ / ("config.ini." + std::to_string(child.dwProcessId) + ".2.tmp");
    const fs::path alive =
        dir_ / ("config.ini." + std::to_string(GetCurrentProcessId()) + ".9.tmp");
    Put(dead, "half");
    Put(alive, "half");
    ASSERT_TRUE(WriteSettingTo(path_, "MultiIP", "1"));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));
}

}  // namespace
}  // namespace quenlor
