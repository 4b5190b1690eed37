/*
 * Checks that ReadSerialList turns a file into a list of lines without altering their bytes, and
 * that a file it cannot or will not read gives an error text and no lines. Apart from the line
 * ends it drops just empty lines and one byte-order mark at the very start. The fixture writes the
 * test bytes in binary to a file in its own temporary folder, which TearDown removes.
 */
#include "settings/serial_list_reader.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "settings/profile_file.h"

namespace quenlor {
namespace {

namespace fs = std::filesystem;

class SerialListFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        dir_ = fs::temp_directory_path() / ("quenlor-serials-" + std::to_string(random()));
        // create_directory returns false for a folder that already exists, so a clash of random
        // names fails the test instead of mixing two sets of files.
        ASSERT_TRUE(fs::create_directory(dir_));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The name is fixed, so a second call in the same test overwrites the file of the first.
    std::string Write(const std::string& bytes) const {
        const std::string path = (dir_ / "serials.txt").string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir_;
};

using Lines = std::vector<std::string>;

TEST_F(SerialListFile, LinesAreKeptByteForByte) {
    const std::string longLine(100000, '7');
    const struct {
        const char* Name;
        std::string Bytes;
        Lines Expected;
    } cases[] = {
        {"empty line skipped", "A\n\nB\n", {"A", "B"}},
        {"CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"last line without end", "A\nB", {"A", "B"}},
        {"CR-only lines are empty", "\r\n\r\nA\r\n", {"A"}},
        {"blanks and case kept", " a b \t\nAbC\n", {" a b \t", "AbC"}},
        {"CR not before LF kept", "A\rB\nC\r", {"A\rB", "C\r"}},
        {"two CRs lose only one", "A\r\r\n", {"A\r"}},
        {"one leading byte-order mark dropped",
         "\xEF\xBB\xBF"
         "ABC\n",
         {"ABC"}},
        {"only one mark, only at the start",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "A\n\xEF\xBB\xBF"
         "B\n",
         {"\xEF\xBB\xBF"
          "A",
          "\xEF\xBB\xBF"
          "B"}},
        {"a mark alone is no line", "\xEF\xBB\xBF\r\n", {}},
        {"zero byte kept", std::string("A\0B\n", 4), {std::string("A\0B", 3)}},
        {"empty file", "", {}},
        {"only empty lines", "\n\r\n\n", {}},
        {"long line", longLine + "\r\n" + longLine, {longLine, longLine}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const SerialListRead read = ReadSerialList(Write(c.Bytes));
        // A file without lines is a valid result: the empty file and the lone mark give an empty
        // list and no error.
        EXPECT_EQ(read.Error, "");
        EXPECT_EQ(read.Lines, c.Expected);
    }
}

TEST_F(SerialListFile, ManyLinesAcrossReadBuffers) {
    // CR LF pairs split over buffer boundaries must still lose the CR.
    std::string bytes;
    Lines expected;
    for (int i = 0; i < 20000; ++i) {
        // 32 characters and CR LF make 34 bytes a line, 680,000 in all. The changing last digit
        // makes a lost or doubled line visible at its position.
        expected.push_back("0123456789ABCDEF0123456789ABCDE" + std::to_string(i % 10));
        bytes += expected.back() + "\r\n";
    }
    EXPECT_EQ(ReadSerialList(Write(bytes)).Lines, expected);
}

TEST_F(SerialListFile, UnopenablePathsNameTheFileAndTheCause) {
    // An empty path has to fail like a missing file, with ENOENT as the cause and the empty name
    // in the message.
    for (const std::string& path : {(dir_ / "missing.txt").string(), std::string()}) {
        const SerialListRead read = ReadSerialList(path);
        EXPECT_TRUE(read.Lines.empty());
        EXPECT_EQ(read.Error, "无法打开文件 " + path + ": " + std::strerror(ENOENT));
    }
    // The cause for a folder differs by platform (a folder, or no access); the file is named.
    const SerialListRead folder = ReadSerialList(dir_.string());
    EXPECT_TRUE(folder.Lines.empty());
    EXPECT_TRUE(folder.Error.starts_with("无法打开文件 " + dir_.string() + ": ")) << folder.Error;
    // Being longer than the prefix proves that some cause follows the colon.
    EXPECT_GT(folder.Error.size(), ("无法打开文件 " + dir_.string() + ": ").size());
}

TEST_F(SerialListFile, OddFilesAreRefusedWithoutWaitingOrReading) {
    const std::string huge = Write("A\nB\n");
    // One byte over the limit is the smallest size that must be refused. The two good lines at the
    // start must not come back as a partial result.
    fs::resize_file(huge, kSerialListLimit + 1);  // sparse: costs no disk
    const SerialListRead tooLarge = ReadSerialList(huge);
    EXPECT_TRUE(tooLarge.Lines.empty());
    EXPECT_EQ(tooLarge.Error, "文件过大: " + huge + " (超过 64 MB)");
#ifndef _WIN32
    const std::string fifo = (dir_ / "fifo.txt").string();
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // reader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(ReadSerialList(fifo).Error, "不是普通文件: " + fifo);
    // /dev/zero has no end and reports no useful size, so the size limit cannot stop it; the file
    // type has to.
    EXPECT_EQ(ReadSerialList("/dev/zero").Error, "不是普通文件: /dev/zero");
#endif
}

}  // namespace
}  // namespace quenlor
