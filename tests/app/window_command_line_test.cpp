// quenlor --help and --version answer on the terminal and touch nothing: no window, no
// config.ini, no lock file, no ledger.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_process.h"
#include "quenlor_version.h"

namespace quenlor::test {
namespace {

namespace fs = std::filesystem;

TEST(WindowCommandLine, HelpAndVersionPrintAndExitWithoutAWindowOrAFile) {
    std::string pattern = (fs::temp_directory_path() / "quenlor-window-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const struct {
        std::vector<std::string> Args;
        std::string Out;
    } cases[] = {
        {{"--version"}, std::string("quenlor ") + QUENLOR_VERSION + "\n"},
        {{"--help"}, "Usage: quenlor [--home-folder] [--demo] [--verbose]\n"},
        {{"--home-folder", "-h"}, "Usage: quenlor "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.back());
        const CliResult r = RunProgram(QUENLOR_BIN_DIR "/quenlor", c.Args, dir, std::nullopt);
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_TRUE(r.Out.starts_with(c.Out)) << r.Out;
        EXPECT_EQ(r.Err, "");
        EXPECT_TRUE(fs::is_empty(dir));
    }
    // Refused in one line before anything is made, Qt's own options still taken.
    for (const std::string bad : {"--bogus", "--demo=1", "scan"}) {
        SCOPED_TRACE(bad);
        const CliResult r =
            RunProgram(QUENLOR_BIN_DIR "/quenlor", {"-platform", "offscreen", bad}, dir, {});
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "quenlor: unknown option: " + bad + " (quenlor --help)\n");
        EXPECT_TRUE(fs::is_empty(dir));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quenlor::test
