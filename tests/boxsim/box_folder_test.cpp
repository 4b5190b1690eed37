/*
 * Checks the folder that stands for a box on disk: what a start creates in it, what a later start
 * keeps, and how logged commands and key writes change it. Each test gets a temporary root and a
 * config pointing below it, and starts a box by calling Prepare, which returns an empty string on
 * success. Tests then act as the box's shell would, by writing files directly, and call
 * SyncKeyStores to have the writes taken up.
 */
#include "box_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "box_layout.h"

namespace quenlor::boxsim {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class BoxFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and root_
        // is taken from it afterwards.
        std::string pattern = fs::temp_directory_path() / "quenlor-boxfolder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        config_.Address = "127.0.50.99";
        config_.Dir = root_ / "box";
        config_.Properties["ro.product.model"] = "EC6108V9";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    BoxConfig config_;
};

TEST_F(BoxFolderTest, PreparesPartitionsPropertiesAndToolLinks) {
    BoxFolder box(config_);
    ASSERT_EQ(box.Prepare("/usr/bin/true"), "");
    for (const char* partition : kPartitions) {
        EXPECT_EQ(Read(PartitionPath(config_.Dir, partition)), std::string(kPartitionSize, '\0'));
    }
    EXPECT_EQ(Read(PropertyPath(config_.Dir, "ro.product.model")), "EC6108V9");
    EXPECT_EQ(fs::read_symlink(ToolBinDir(config_.Dir) / "swdevinfo"), "/usr/bin/true");
    EXPECT_TRUE(fs::is_directory(DataLocalPath(config_.Dir)));
}

// The box's identity files: a CID of the folder's own (the same on every start, another for
// another folder), the one given, or none; cpuinfo's Serial as given, else zeros.
TEST_F(BoxFolderTest, ShowsTheCidAndCpuinfoItWasGiven) {
    ASSERT_EQ(BoxFolder(config_).Prepare("/usr/bin/true"), "");
    const std::string derived = Read(CidPath(config_.Dir));
    // 32 characters and a newline.
    EXPECT_EQ(derived.size(), 33u);
    EXPECT_EQ(derived.back(), '\n');
    EXPECT_NE(Read(CpuInfoPath(config_.Dir)).find("Serial\t\t: 0000000000000000\n"),
              std::string::npos);
    ASSERT_EQ(BoxFolder(config_).Prepare("/usr/bin/true"), "");
    EXPECT_EQ(Read(CidPath(config_.Dir)), derived);

    BoxConfig other = config_;
    other.Dir = root_ / "other";
    ASSERT_EQ(BoxFolder(other).Prepare("/usr/bin/true"), "");
    EXPECT_NE(Read(CidPath(other.Dir)), derived);

    config_.Cid = "15010038474e443352016b2f1a3f6d00";
    ASSERT_EQ(BoxFolder(config_).Prepare("/usr/bin/true"), "");
    EXPECT_EQ(Read(CidPath(config_.Dir)), "15010038474e443352016b2f1a3f6d00\n");

    // The earlier starts left a CID file in this folder, so NoCid has to remove it and not merely
    // skip writing it.
    config_.Cid.clear();
    config_.NoCid = true;
    config_.CpuSerial = "290b1000010d1900";
    ASSERT_EQ(BoxFolder(config_).Prepare("/usr/bin/true"), "");
    EXPECT_FALSE(fs::exists(CidPath(config_.Dir)));
    EXPECT_NE(Read(CpuInfoPath(config_.Dir)).find("Serial\t\t: 290b1000010d1900\n"),
              std::string::npos);
}

// A box swapped between a scan and a burn shows another CID from the round after.
TEST_F(BoxFolderTest, TheCidChangesWithThePropertiesAfterTheGivenRounds) {
    // One round is the three getprop lines below. Logging them leaves the CID as it was; the first
    // property asked again opens the second round, and that LogCommand call switches the file to
    // LaterCid.
    config_.ChangeAfterRounds = 1;
    config_.LaterCid = "0123456789abcdef0123456789abcdef";
    BoxFolder box(config_);
    ASSERT_EQ(box.Prepare("/usr/bin/true"), "");
    const std::string before = Read(CidPath(config_.Dir));
    for (const char* property : {"ro.build.equipment", "ro.build.id", "ro.product.model"}) {
        box.LogCommand(std::string("getprop ") + property);
    }
    EXPECT_EQ(Read(CidPath(config_.Dir)), before);
    box.LogCommand("getprop ro.build.equipment");
    EXPECT_EQ(Read(CidPath(config_.Dir)), "0123456789abcdef0123456789abcdef\n");
}

TEST_F(BoxFolderTest, SecondStartKeepsPartitionsAndContinuesTheCommandLog) {
    {
        BoxFolder box(config_);
        ASSERT_EQ(box.Prepare("/usr/bin/true"), "");
        box.LogCommand("first");
        // Write truncates, so the partition is left 5 bytes long. The next Prepare has to bring it
        // back to full size without touching those bytes.
        Write(PartitionPath(config_.Dir, "mmcblk0p4"), "burnt");
    }
    BoxFolder again(config_);
    ASSERT_EQ(again.Prepare("/usr/bin/true"), "");
    again.LogCommand("second\nline");
    const std::string p4 = Read(PartitionPath(config_.Dir, "mmcblk0p4"));
    EXPECT_EQ(p4.size(), kPartitionSize);
    EXPECT_EQ(p4.substr(0, 5), "burnt");
    // Log files are numbered from 000001, and the second start goes on after the highest number
    // instead of overwriting the first command.
    EXPECT_EQ(Read(CommandLogDir(config_.Dir) / "000001"), "first");
    EXPECT_EQ(Read(CommandLogDir(config_.Dir) / "000002"), "second\nline");
}

TEST_F(BoxFolderTest, WrittenValueIsStoredUnderTheSelectedName) {
    BoxFolder box(config_);
    ASSERT_EQ(box.Prepare("/usr/bin/true"), "");
    const fs::path unify = UnifykeysDir(config_.Dir);
    const fs::path aml = AmlKeysDir(config_.Dir);

    Write(unify / "name", "usid\n");
    // Selecting a name and writing a value are separate steps, each followed by a sync, so the
    // selection has to last from one sync to the next.
    box.SyncKeyStores();
    Write(unify / "write", "0123\n");
    box.SyncKeyStores();
    Write(unify / "name", " mac\n");  // "echo  mac" selects mac
    Write(aml / "key_name", "mac\n");
    // Name and value are both waiting at the same sync here, so the name must be read before the
    // value is stored.
    Write(aml / "key_write", "34353A");
    box.SyncKeyStores();

    EXPECT_EQ(Read(StoredKeyPath(config_.Dir, "unifykeys", "usid")), "0123\n");
    // Storing usid emptied the write file. Otherwise the last sync would have stored 0123 again,
    // under the newly selected mac.
    EXPECT_FALSE(fs::exists(StoredKeyPath(config_.Dir, "unifykeys", "mac")));
    EXPECT_EQ(Read(StoredKeyPath(config_.Dir, "aml_keys", "mac")), "34353A");
    EXPECT_EQ(Read(unify / "write"), "");

    // A name that would leave the key folder stores nothing.
    Write(unify / "name", "../../escape\n");
    Write(unify / "write", "x");
    box.SyncKeyStores();
    // Two levels up from keys/unifykeys is the box folder itself, so that is where the file would
    // have appeared.
    EXPECT_FALSE(fs::exists(config_.Dir / "escape"));
}

}  // namespace
}  // namespace quenlor::boxsim
