/*
 * Runs LoadSettingsFrom and WriteSettingTo on real files, from plain round trips to links,
 * devices, oversized files, UTF-16 and folders the writer may not change. Contents are compared
 * byte for byte, and Names() shows which files a write leaves beside the settings file. Two tests
 * fork: one to write as an unprivileged user, one to obtain the process id of a writer that has
 * ended. The fixture creates a fresh folder before a test and removes it afterwards.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings/profile_file.h"
#include "settings/settings.h"

namespace quenlor {
namespace {

namespace fs = std::filesystem;
using FileNames = std::vector<std::string>;

// The lock file stays behind after a write and is expected. The entries are in sorted order
// because Names() returns them so.
const FileNames kWritten = {"config.ini", "config.ini.lock"};

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quenlor-settings-XXXXXX").string();
        // mkdtemp fills in the X characters in place and creates the folder, so pattern is the
        // real name from here on.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "config.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Put(const std::string& bytes) const { Put(path_, bytes); }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened also comes back as an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Every name in the folder: a write must leave no temporary file behind, only the lock
    // file beside the settings file.
    FileNames Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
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
    EXPECT_EQ(s.ParallelProbe, 0);
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(SettingsFile, StoredValuesComeBackWithTheReadRules) {
    // The lower-case section and key names must still match. StartIP is exactly 15 characters, the
    // longest text that fits, and TimeOut is longer than its 19.
    Put("[quenlor]\r\nmultiip=2\r\nStartIP=192.168.100.255\r\nEndIP= 10.0.0.20 \r\n"
        "TimeOut=123456789012345678901234\r\nreboot=7\r\nfilter=x\r\nCurrentIP=\"1.2.3.4\"\r\n"
        "CurrentModel=-3\r\nverifyafterwrite=0\r\nParallelProbe=1\r\n");
    const Settings s = LoadSettingsFrom(path_);
    EXPECT_EQ(s.MultiIP, 2);
    EXPECT_EQ(s.StartIP, "192.168.100.255");
    EXPECT_EQ(s.EndIP, "10.0.0.20");
    EXPECT_EQ(s.TimeOut, "1234567890123456789");
    EXPECT_EQ(s.reboot, 7);
    // "x" is no number and reads as 0.
    EXPECT_EQ(s.filter, 0);
    EXPECT_EQ(s.CurrentIP, "1.2.3.4");
    EXPECT_EQ(s.CurrentModel, -3);
    EXPECT_EQ(s.VerifyAfterWrite, 0);
    EXPECT_EQ(s.ParallelProbe, 1);
}

TEST_F(SettingsFile, FirstWriteCreatesTheSectionWithOneKey) {
    ASSERT_TRUE(WriteSettingTo(path_, "MultiIP", "1"));
    EXPECT_EQ(Get(path_), "[Quenlor]\nMultiIP=1\n");
    EXPECT_EQ(Names(), kWritten);
}

TEST_F(SettingsFile, WriteKeepsEveryOtherByteAndThePermissions) {
    // TimeOut also stands in [Other], where it must keep its 1, and the key in [Quenlor] is
    // spelled differently from the one written.
    Put("; operator notes\r\n[Other]\r\nTimeOut=1\r\n[Quenlor]\r\nTIMEOUT=200\r\n\r\n");
    ::chmod(path_.c_str(), 0640);
    // Root rewriting an operator's file must not take it over.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path_.c_str(), 65534, 65534), 0);
    }
    ASSERT_TRUE(WriteSettingTo(path_, "TimeOut", ""));
    // The new key goes before the blank line that ends the section, not to the end of the file.
    ASSERT_TRUE(WriteSettingTo(path_, "reboot", "1"));
    EXPECT_EQ(
        Get(path_),
        "; operator notes\r\n[Other]\r\nTimeOut=1\r\n[Quenlor]\r\nTIMEOUT=\r\nreboot=1\r\n\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    // The mask removes the file type bits and leaves the permissions with setuid, setgid and
    // sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(LoadSettingsFrom(path_).TimeOut, "");
    EXPECT_EQ(Names(), kWritten);
}

TEST_F(SettingsFile, FailedWritesLeaveTheOldFileAndNoLeftovers) {
    Put("[Quenlor]\nMultiIP=0\n");
    ::chmod(path_.c_str(), 0444);
    // This must hold for root too, although the mode bits alone would not keep root from writing.
    EXPECT_FALSE(WriteSettingTo(path_, "MultiIP", "2"));
    EXPECT_EQ(Get(path_), "[Quenlor]\nMultiIP=0\n");
    ::chmod(path_.c_str(), 0644);

    EXPECT_FALSE(WriteSettingTo(path_, "TimeOut", "1\n[Quenlor]\nMultiIP=2"));
    EXPECT_EQ(Get(path_), "[Quenlor]\nMultiIP=0\n");
    // No write has succeeded so far, yet the lock file is there: it is created before the write is
    // refused.
    EXPECT_EQ(Names(), kWritten);

    // A folder where the file should be is neither read nor replaced.
    const std::string folder = (dir_ / "folder.ini").string();
    fs::create_directory(folder);
    EXPECT_EQ(LoadSettingsFrom(folder).MultiIP, 1);
    EXPECT_FALSE(WriteSettingTo(folder, "MultiIP", "2"));
    EXPECT_TRUE(fs::is_directory(folder));

    // The missing parent folder is not created; the list below would show it. It does show a lock
    // file for folder.ini, although that write was refused.
    EXPECT_FALSE(WriteSettingTo((dir_ / "missing" / "config.ini").string(), "MultiIP", "2"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"config.ini", "config.ini.lock", "folder.ini",
                                                 "folder.ini.lock"}));
}

// As an operator at a shared bench folder: config.ini is theirs to write, the folder is not.
// Root writes any folder, so the writer is a child running as nobody.
TEST_F(SettingsFile, AFolderTheWriterMayNotWriteStillTakesWritesInPlace) {
    // The child cannot create a file once the folder is closed to it, so the lock file has to
    // exist beforehand.
    ASSERT_TRUE(WriteSettingTo(path_, "MultiIP", "0"));  // leaves config.ini.lock
    // Runs one write in a forked child and returns its exit code: 0 written, 1 refused, 3 if the
    // user could not be changed, -1 if the child did not exit normally. Changing the user in a
    // child leaves the test process with its own rights for the clean-up.
    const auto writeAsOperator = [this](const char* key, const char* value) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The group goes first, because after setuid the process no longer has the right to
            // change it. A test started by an ordinary user keeps that user.
            if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                ::_exit(3);
            }
            ::_exit(WriteSettingTo(path_, key, value) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ::chmod(path_.c_str(), 0666);
    ::chmod(dir_.c_str(), 0555);
    // With mode 0555 on the folder the child can neither create a temporary file nor rename one
    // into place, so the write has to go into the existing file, which is open to it with 0666.
    EXPECT_EQ(writeAsOperator("MultiIP", "2"), 0);
    EXPECT_EQ(writeAsOperator("StartIP", "127.0.163.1"), 0);
    EXPECT_EQ(Get(path_), "[Quenlor]\nMultiIP=2\nStartIP=127.0.163.1\n");
    // A shorter file leaves no tail of the longer one.
    EXPECT_EQ(writeAsOperator("StartIP", ""), 0);
    EXPECT_EQ(Get(path_), "[Quenlor]\nMultiIP=2\nStartIP=\n");
    ::chmod(path_.c_str(), 0444);
    // Now the file is read-only as well, so neither way of writing is left and the old content
    // must stay.
    EXPECT_EQ(writeAsOperator("MultiIP", "1"), 1);
    EXPECT_EQ(Get(path_), "[Quenlor]\nMultiIP=2\nStartIP=\n");
    ::chmod(dir_.c_str(), 0700);
    // The folder got its write permission back just before this, which TearDown needs to delete
    // the entries.
    EXPECT_EQ(Names(), kWritten);
}

TEST_F(SettingsFile, WriteThroughALinkUpdatesWhatItPointsTo) {
    const std::string real = (dir_ / "real.ini").string();
    Put(real, "[Quenlor]\nMultiIP=0\n");
    fs::create_symlink("real.ini", path_);
    ASSERT_TRUE(WriteSettingTo(path_, "MultiIP", "2"));
    // Replacing path_ by rename would have turned the link into a plain file and left real.ini at
    // its old value.
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(Get(real), "[Quenlor]\nMultiIP=2\n");
}

TEST_F(SettingsFile, ABrokenLinkIsWrittenThroughToWhereItPoints) {
    // The target does not exist yet. The write must create real.ini at the place the link names
    // and keep the link.
    fs::create_symlink("real.ini", path_);
    ASSERT_TRUE(WriteSettingTo(path_, "MultiIP", "2"));
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(Get((dir_ / "real.ini").string()), "[Quenlor]\nMultiIP=2\n");
}

TEST_F(SettingsFile, OddFilesAreRefusedWithoutWaitingReadingOrWriting) {
    const std::string fifo = (dir_ / "fifo.ini").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string zero = (dir_ / "zero.ini").string();
    // Through the link the type check has to see the device and not the link; reading /dev/zero
    // would not end.
    fs::create_symlink("/dev/zero", zero);
    const std::string huge = (dir_ / "huge.ini").string();
    Put(huge, "[Quenlor]\nMultiIP=0\n");
    fs::resize_file(huge, kSettingsFileLimit + 1);  // sparse: costs no disk
    const std::string fits = (dir_ / "fits.ini").string();
    Put(fits, "[Quenlor]\nMultiIP=0\n");
    // Growing the file fills it with zero bytes up to exactly the limit, the largest size still
    // accepted.
    fs::resize_file(fits, kSettingsFileLimit);

    const struct {
        std::string Path;
        std::string Error;
    } cases[] = {
        {fifo, "不是普通文件: " + fifo},
        {zero, "不是普通文件: " + zero},
        {huge, "文件过大: " + huge + " (超过 4 MB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        const Settings s = LoadSettingsFrom(c.Path);
        EXPECT_EQ(s.ReadError, c.Error);
        // A refused file still gives usable settings: MultiIP is the default 1, not the 0 that
        // stands in the huge file, and the reason is in ReadError.
        EXPECT_EQ(s.MultiIP, 1);
        const SettingWrite write = WriteSettingTo(c.Path, "MultiIP", "2");
        // A SettingWrite converts to true on success; on failure its Error carries the same text
        // as the read.
        EXPECT_FALSE(write);
        EXPECT_EQ(write.Error, c.Error);
    }
    // The refused writes have not replaced the FIFO by a plain file or shortened the huge one.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::file_size(huge), kSettingsFileLimit + 1);
    const Settings atTheCap = LoadSettingsFrom(fits);
    EXPECT_EQ(atTheCap.ReadError, "");
    // 0 differs from the default 1, so the value was really read from the file.
    EXPECT_EQ(atTheCap.MultiIP, 0);
}

TEST_F(SettingsFile, Utf16IsReadAndWrittenBackInItsOwnEncoding) {
    // Builds a UTF-16 text with byte-order mark from ASCII: a zero byte goes before each character
    // in big-endian and after it in little-endian, so "A" becomes 00 41 or 41 00. Other characters
    // would need real conversion.
    auto utf16 = [](const std::string& ascii, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : ascii) {
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        }
        return out;
    };
    // A CJK comment (U+8BBE U+7F6E) and a character beyond the BMP (U+1F600) must survive.
    const std::string le = "\xFF\xFE" + std::string("\xBE\x8B\x6E\x7F\x3D\xD8\x00\xDE\r\0\n\0", 12);
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Put(utf16("[Quenlor]\r\nMultiIP=0\r\nTimeOut=300\r\n", bigEndian));
        const Settings s = LoadSettingsFrom(path_);
        EXPECT_EQ(s.MultiIP, 0);
        EXPECT_EQ(s.TimeOut, "300");
        ASSERT_TRUE(WriteSettingTo(path_, "reboot", "1"));
        ASSERT_TRUE(WriteSettingTo(path_, "MultiIP", "2"));
        // MultiIP changes in place and reboot is appended, both with CR LF in the same byte order,
        // and the mark is still there once.
        EXPECT_EQ(Get(path_),
                  utf16("[Quenlor]\r\nMultiIP=2\r\nTimeOut=300\r\nreboot=1\r\n", bigEndian));
    }
    // substr(2) drops the second byte-order mark, as le already starts with one. The single 0x41
    // is half a code unit and cannot be converted.
    Put(le + utf16("[Quenlor]\r\n", false).substr(2) + "\x41");  // and an odd last byte
    ASSERT_TRUE(WriteSettingTo(path_, "filter", "1"));
    // The new key goes in before the odd byte, which stays last, and the comment line comes back
    // unchanged.
    EXPECT_EQ(Get(path_), le + utf16("[Quenlor]\r\nfilter=1\r\n", false).substr(2) + "\x41");
}

// Temporary files are named after the settings file, the process id of the writer and a number. A
// write may remove those whose process is gone, but not one that a running writer may still need.
TEST_F(SettingsFile, LeftoversOfDeadWritersGoOnTheNextWrite) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    // Until it is waited for, an ended child remains as a zombie and its id still counts as an
    // existing process.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = "config.ini." + std::to_string(child) + ".3.tmp";
    // The parent of the test process is running, so its id stands for a writer still at work.
    const std::string alive = "config.ini." + std::to_string(::getppid()) + ".0.tmp";
    for (const std::string& name : {dead, alive, std::string("config.ini.x.1.tmp"),
                                    std::string("other.ini." + std::to_string(child) + ".3.tmp")}) {
        Put((dir_ / name).string(), "half");
    }
    ASSERT_TRUE(WriteSettingTo(path_, "MultiIP", "1"));
    // Of the four files put there just the one named after the dead child is gone. "x" is no
    // process id, and other.ini belongs to a different settings file although its process is dead
    // too.
    FileNames expected = {alive, "config.ini", "config.ini.lock", "config.ini.x.1.tmp",
                          "other.ini." + std::to_string(child) + ".3.tmp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

}  // namespace
}  // namespace quenlor
