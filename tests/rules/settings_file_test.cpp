/*
 * Runs LoadSettingsFrom and WriteSettingTo on real files and compares the returned values, the
 * bytes on disk, the names in the folder and the file's mode and owner. The fixture gives a test
 * its own temporary folder and the path of a config.ini that does not exist until the test puts
 * one there or a write creates it. Contents go in through Put and come back through Get in binary,
 * so line ends are compared as they stand on disk.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace quenlor {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quenlor-settings-XXXXXX").string();
        // mkdtemp replaces the X characters inside the string itself, so it needs the writable
        // buffer from data(); afterwards pattern holds the real folder name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "config.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Put(const std::string& bytes) const { Put(path_, bytes); }
    static void Put(const std::string& path, const std::string& bytes) {
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before the code under test opens it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Every name in the folder: a write must leave no temporary file behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no fixed order, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(SettingsFile, MissingFileGivesDefaultsAndIsNotCreated) {
    const Settings s = LoadSettingsFrom(path_);
    EXPECT_EQ(s.MultiIP, 1);
    EXPECT_EQ(s.StartIP, "192.168.0.100");
    EXPECT_EQ(s.EndIP, "192.168.0.110");
    EXPECT_EQ(s.TimeOut, "200");
    EXPECT_EQ(s.reboot, 0);
    EXPECT_EQ(s.filter, 0);
    EXPECT_EQ(s.CurrentIP, "192.168.0.100");
    EXPECT_EQ(s.CurrentModel, 0);
    EXPECT_EQ(s.VerifyAfterWrite, 1);
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(SettingsFile, StoredValuesComeBackWithTheReadRules) {
    Put("[quenlor]\r\nmultiip=2\r\nStartIP=192.168.100.255\r\nEndIP= 10.0.0.20 \r\n"
        "TimeOut=123456789012345678901234\r\nreboot=7\r\nfilter=x\r\nCurrentIP=\"1.2.3.4\"\r\n"
        "CurrentModel=-3\r\nverifyafterwrite=0\r\n");
    const Settings s = LoadSettingsFrom(path_);
    EXPECT_EQ(s.MultiIP, 2);
    EXPECT_EQ(s.StartIP, "192.168.100.255");
    EXPECT_EQ(s.EndIP, "10.0.0.20");
    // 24 digits are stored and the first 19 come back.
    EXPECT_EQ(s.TimeOut, "1234567890123456789");
    EXPECT_EQ(s.reboot, 7);
    EXPECT_EQ(s.filter, 0);
    EXPECT_EQ(s.CurrentIP, "1.2.3.4");
    EXPECT_EQ(s.CurrentModel, -3);
    EXPECT_EQ(s.VerifyAfterWrite, 0);
}

TEST_F(SettingsFile, FirstWriteCreatesTheSectionWithOneKey) {
    ASSERT_TRUE(WriteSettingTo(path_, "MultiIP", "1"));
    EXPECT_EQ(Get(path_), "[Quenlor]\nMultiIP=1\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"config.ini"});
}

TEST_F(SettingsFile, WriteKeepsEveryOtherByteAndThePermissions) {
    Put("; operator notes\r\n[Other]\r\nTimeOut=1\r\n[Quenlor]\r\nTIMEOUT=200\r\n\r\n");
    ::chmod(path_.c_str(), 0640);
    // Root rewriting an operator's file must not take it over.
    const bool root = ::geteuid() == 0;
    // Giving a file to another user takes root, so an ordinary user checks just the bytes and the
    // mode.
    if (root) {
        ASSERT_EQ(::chown(path_.c_str(), 65534, 65534), 0);
    }
    ASSERT_TRUE(WriteSettingTo(path_, "TimeOut", ""));
    ASSERT_TRUE(WriteSettingTo(path_, "reboot", "1"));
    EXPECT_EQ(
        Get(path_),
        "; operator notes\r\n[Other]\r\nTimeOut=1\r\n[Quenlor]\r\nTIMEOUT=\r\nreboot=1\r\n\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    // The key is present with an empty value, which must not turn into the default 200.
    EXPECT_EQ(LoadSettingsFrom(path_).TimeOut, "");
    EXPECT_EQ(Names(), std::vector<std::string>{"config.ini"});
}

TEST_F(SettingsFile, FailedWritesLeaveTheOldFileAndNoLeftovers) {
    Put("[Quenlor]\nMultiIP=0\n");
    ::chmod(path_.c_str(), 0444);
    // There is no exception for root, whom the mode bits alone would not stop: a read-only file is
    // to be refused for root as well.
    EXPECT_FALSE(WriteSettingTo(path_, "MultiIP", "2"));
    EXPECT_EQ(Get(path_), "[Quenlor]\nMultiIP=0\n");
    ::chmod(path_.c_str(), 0644);

    // Stored raw, the line feeds would turn one value into three lines, with a second section
    // header and a second MultiIP.
    EXPECT_FALSE(WriteSettingTo(path_, "TimeOut", "1\n[Quenlor]\nMultiIP=2"));
    EXPECT_EQ(Get(path_), "[Quenlor]\nMultiIP=0\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"config.ini"});

    // A folder where the file should be is neither read nor replaced.
    const std::string folder = (dir_ / "folder.ini").string();
    fs::create_directory(folder);
    EXPECT_EQ(LoadSettingsFrom(folder).MultiIP, 1);
    EXPECT_FALSE(WriteSettingTo(folder, "MultiIP", "2"));
    EXPECT_TRUE(fs::is_directory(folder));

    EXPECT_FALSE(WriteSettingTo((dir_ / "missing" / "config.ini").string(), "MultiIP", "2"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"config.ini", "folder.ini"}));
}

TEST_F(SettingsFile, WriteThroughALinkUpdatesWhatItPointsTo) {
    const std::string real = (dir_ / "real.ini").string();
    Put(real, "[Quenlor]\nMultiIP=0\n");
    fs::create_symlink("real.ini", path_);
    ASSERT_TRUE(WriteSettingTo(path_, "MultiIP", "2"));
    // Renaming a new file onto path_ would replace the link by a plain file and leave real.ini at
    // 0; this check and the next one catch that.
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(Get(real), "[Quenlor]\nMultiIP=2\n");
}

}  // namespace
}  // namespace quenlor
