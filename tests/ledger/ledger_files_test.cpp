// Which paths name the ledger's own files: what a serial list, an export and a file box are
// checked against before anything opens them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "ledger/ledger_files.h"

namespace quenlor::ledger {
namespace {

namespace fs = std::filesystem;

struct LedgerFilesTest : ::testing::Test {
    fs::path folder;
    fs::path previous;
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("quenlor-ledger-files-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(folder / "sub");
        previous = fs::current_path();
        fs::current_path(folder);
        for (const char* name : {"quenlor-ledger.db", "quenlor-ledger.db-wal", "list.txt"}) {
            std::ofstream(folder / name) << "x";
        }
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(folder);
    }
};

TEST_F(LedgerFilesTest, TheLedgerAndItsCompanionsByAnyNameAndNothingElse) {
    const std::string ledger = (folder / "quenlor-ledger.db").string();
    struct PathCase {
        std::string Path;
        bool Ledger;
    };
    const PathCase cases[] = {
        {ledger, true},
        {"quenlor-ledger.db", true},         // relative to the working folder
        {"sub/../quenlor-ledger.db", true},  // another spelling
        {ledger + "-wal", true},
        {ledger + "-shm", true},  // not there yet: by its name
        {ledger + "-journal", true},
        {(folder / "list.txt").string(), false},
        {ledger + ".bak", false},
        {(folder / "sub").string(), false},
        {"", false},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(IsLedgerFile(c.Path, ledger), c.Ledger) << c.Path;
    }
    // A server keeps no file here.
    EXPECT_TRUE(LedgerFiles("postgresql://bench@db.example/quenlor").empty());
    EXPECT_FALSE(IsLedgerFile(ledger, "postgresql://bench@db.example/quenlor"));
}

#ifndef _WIN32
TEST_F(LedgerFilesTest, ALinkToTheLedgerIsTheLedger) {
    const std::string ledger = (folder / "quenlor-ledger.db").string();
    fs::create_symlink(folder / "quenlor-ledger.db", folder / "sub" / "serials.txt");
    fs::create_hard_link(folder / "quenlor-ledger.db-wal", folder / "sub" / "copy.txt");
    EXPECT_TRUE(IsLedgerFile((folder / "sub" / "serials.txt").string(), ledger));
    EXPECT_TRUE(IsLedgerFile((folder / "sub" / "copy.txt").string(), ledger));
    EXPECT_TRUE(IsAnyOf("sub/copy.txt", {"other", ledger + "-wal"}));
}
#endif

}  // namespace
}  // namespace quenlor::ledger
