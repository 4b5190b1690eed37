// The command line as a new user meets it: unknown verbs, each verb's exit codes, the scan's
// range taken from config.ini as the window left it, and the progress bar on a terminal.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_process.h"

namespace quenlor::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// 127.0.163.6 to .9 and 127.0.181.x are this file's.
constexpr const char* kListening = "127.0.163.7";

// Accepts TCP on ADDRESS:30306, the scan's first stage with --stb-only; no ADB port, so no
// adb is run for the host found.
class StbPort {
  public:
    // Each test its own address: ctest runs the cases of this file at the same time.
    explicit StbPort(const char* at = kListening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(30306);
        ::inet_pton(AF_INET, at, &address.sin_addr);
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_, 16) == 0;
    }
    ~StbPort() { ::close(fd_); }
    bool Listening() const { return listening_; }

  private:
    int fd_ = -1;
    bool listening_ = false;
};

class CliCommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quenlor-cmdline-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    CliResult Run(const Args& args) const { return RunCli(args, dir_.string()); }
    void WriteConfig(const std::string& text) const {
        std::ofstream(dir_ / "config.ini", std::ios::binary) << "[Quenlor]\n" << text;
    }

    fs::path dir_;
};

TEST_F(CliCommandLine, AMissingOrUnknownVerbListsTheVerbs) {
    const struct {
        Args Command;
        std::string Said;
    } cases[] = {
        {{}, "a verb is required"},
        {{"frob"}, "unknown verb: frob"},
        {{"\x1b[2Jscan"}, "unknown verb: \\x1b[2Jscan"},
        {{"--bogus"}, "unknown option: --bogus"},
        {{"--bogus=1", "scan"}, "unknown option: --bogus"},
        {{"help", "frob"}, "unknown verb: frob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Said);
        const CliResult r = Run(c.Command);
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("serial, settings"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("batch"), std::string::npos) << r.Err;
    }
}

TEST_F(CliCommandLine, HelpAndVersionAnswerWhereverTheyStand) {
    const std::string bin = QUENLOR_BIN_DIR;
    // help [VERB...] is the verb's --help, word for word.
    for (const Args& verb : {Args{}, Args{"scan"}, Args{"pool", "held"}}) {
        Args help{"help"};
        help.insert(help.end(), verb.begin(), verb.end());
        Args option = verb;
        option.push_back("--help");
        const CliResult asked = Run(help);
        EXPECT_EQ(asked.ExitCode, 0);
        EXPECT_EQ(asked.Out, Run(option).Out);
        EXPECT_NE(asked.Out.find("Usage: quenlor-cli"), std::string::npos) << asked.Out;
    }
    const struct {
        std::string Program;
        Args Command;
        std::string Said;
    } cases[] = {
        {bin + "/quenlor-cli", {"scan", "--mode", "multi", "--version"}, "quenlor-cli "},
        {bin + "/quenlor-cli", {"--version", "frob"}, "quenlor-cli "},
        {bin + "/quenlor-boxsim", {"--version"}, "quenlor-boxsim "},
        {bin + "/quenlor-boxsim", {"--bogus", "--help"}, "usage: "},
        {bin + "/quenlor-boxsim", {"--box", "127.0.163.9:5555", "--version"}, "quenlor-boxsim "},
        {bin + "/quenlor-echo", {"--help"}, "Usage: quenlor-echo"},
        {bin + "/quenlor-echo", {"127.0.163.9", "--version"}, "quenlor-echo "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Program + " " + c.Command.back());
        const CliResult r = RunProgram(c.Program, c.Command, dir_, std::nullopt);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_TRUE(r.Out.starts_with(c.Said)) << r.Out;
        EXPECT_EQ(r.Err, "");
    }
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(CliCommandLine, TheAdministratorsFileGivesWhatConfigIniLeavesOutAndShowSaysWhich) {
    const fs::path system = dir_ / "system.ini";
    std::ofstream(system)
        << "[Quenlor]\nLedger=admin.db\nBenchName=admin\nStationIntervalMs=5000\n";
    WriteConfig("BenchName=local\n");
    ::setenv("QUENLOR_SYSTEM_CONFIG", system.c_str(), 1);
    const CliResult shown = Run({"settings", "show"});
    const CliResult pool = Run({"pool", "--create"});
    ::unsetenv("QUENLOR_SYSTEM_CONFIG");
    EXPECT_EQ(shown.ExitCode, 0) << shown.Err;
    for (const std::string& line : std::vector<std::string>{
             "StationIntervalMs: 5000\t(" + system.string() + ")\n",
             "Ledger: admin.db\t(" + system.string() + ")\n", "BenchName: local\t(config.ini)\n",
             "PoolLowWarning: 20\t(default)\n"}) {
        EXPECT_NE(shown.Out.find(line), std::string::npos) << line << shown.Out;
    }
    EXPECT_EQ(pool.ExitCode, 0) << pool.Err;
    EXPECT_TRUE(fs::exists(dir_ / "admin.db"));
    EXPECT_FALSE(fs::exists(dir_ / "quenlor-ledger.db"));
}

TEST_F(CliCommandLine, ADateOffTheCalendarIsRefusedBeforeTheLedgerIsOpened) {
    for (const char* date : {"2026-13-45", "2026-02-30", "2026-12-17T25:00"}) {
        SCOPED_TRACE(date);
        const CliResult r = Run({"ledger", "--since", date});
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_NE(r.Err.find(date), std::string::npos) << r.Err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "quenlor-ledger.db"));
}

TEST_F(CliCommandLine, EveryVerbsHelpNamesItsExitCodes) {
    const struct {
        Args Verb;
        std::vector<std::string> Texts;
    } cases[] = {
        {{"serial"}, {"\n  0 ", "\n  2 "}},
        {{"settings"}, {"\n  1 "}},
        {{"ping"}, {"\n  1 "}},
        {{"port"}, {"\n  1 "}},
        {{"burn"}, {"\n  3 ", "--allow-reuse burns it again", "\n  4 ", "\n  5 ", "\n  130"}},
        {{"models"}, {"\n  0 "}},
        {{"probe"}, {"\n  130"}},
        {{"scan"}, {"\n  130"}},
        {{"recognize"}, {"\n  1 "}},
        {{"import"}, {"\n  1 "}},
        {{"pool"}, {"\n  1 "}},
        {{"pool", "import"}, {"--ledger"}},
        {{"ledger"}, {"\n  1 "}},
        {{"batch"}, {"\n  4 ", "\n  5 ", "\n  130"}},
        {{"station"}, {"\n  4 ", "\n  5 ", "\n  130", "--until-idle", "--interval-ms"}},
    };
    for (const auto& c : cases) {
        Args args = c.Verb;
        args.push_back("--help");
        const CliResult r = Run(args);
        SCOPED_TRACE(c.Verb.back() + ":\n" + r.Out);
        EXPECT_EQ(r.ExitCode, 0);
        if (c.Verb.size() == 1) {
            EXPECT_NE(r.Out.find("Exit status:\n  0 "), std::string::npos);
            EXPECT_NE(r.Out.find("\n  2 "), std::string::npos);
        }
        for (const std::string& text : c.Texts) {
            EXPECT_NE(r.Out.find(text), std::string::npos) << text;
        }
    }
}

TEST_F(CliCommandLine, ScanTakesModeAndRangeFromConfigIniWhenNotGiven) {
    const StbPort box;
    ASSERT_TRUE(box.Listening());
    const struct {
        std::string Config;
        Args Options;
        int Exit;
        std::string Rows;  // the addresses listed
    } cases[] = {
        // single: the start alone
        {"MultiIP=0\nStartIP=127.0.163.7\nEndIP=127.0.163.5\n", {}, 0, "127.0.163.7"},
        // multi: the range holds it
        {"MultiIP=1\nStartIP=127.0.163.5\nEndIP=127.0.163.8\n", {}, 0, "127.0.163.7"},
        // multi: a range past it
        {"MultiIP=1\nStartIP=127.0.163.8\nEndIP=127.0.163.9\n", {}, 0, ""},
        // the command line wins
        {"MultiIP=1\nStartIP=127.0.163.8\nEndIP=127.0.163.9\n",
         {"--start", "127.0.163.6", "--end", "127.0.163.7"},
         0,
         "127.0.163.7"},
        {"MultiIP=1\nStartIP=127.0.163.8\nEndIP=127.0.163.9\n",
         {"--mode", "single", "--start", "127.0.163.7"},
         0,
         "127.0.163.7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Config);
        WriteConfig(c.Config);
        Args args{"scan", "--stb-only", "--timeout-ms", "200", "--format", "json"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const CliResult r = Run(args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        if (c.Rows.empty()) {
            EXPECT_EQ(r.Out, "[]\n");
        } else {
            // A host without an ADB port: its port is null, as every report writes a port.
            EXPECT_NE(r.Out.find("\"address\": \"" + c.Rows + "\", \"port\": null,"),
                      std::string::npos)
                << r.Out;
        }
    }
}

TEST_F(CliCommandLine, AnEndInAnotherSlash24IsAUsageErrorNamingBoth) {
    for (const char* verb : {"scan", "batch", "station"}) {
        SCOPED_TRACE(verb);
        const CliResult r = Run({verb, "--stb-only", "--mode", "multi", "--start", "127.0.163.5",
                                 "--end", "127.0.164.8"});
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("127.0.164.8"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("127.0.163.5"), std::string::npos) << r.Err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "quenlor-ledger.db"));
}

TEST_F(CliCommandLine, TheProgressBarSaysWhatItCountsAndOnlyToATerminalThatTakesIt) {
    const StbPort box("127.0.181.7");
    ASSERT_TRUE(box.Listening());
    const Args scan{"scan",  "--stb-only", "--timeout-ms", "100",   "--mode",
                    "multi", "--start",    "127.0.181.6",  "--end", "127.0.181.8"};
    const CliResult shown = RunProgram(QUENLOR_BIN_DIR "/quenlor-cli", scan, dir_, "xterm");
    EXPECT_EQ(shown.ExitCode, 0);
    EXPECT_NE(shown.Err.find("扫描 ["), std::string::npos) << shown.Err;
    // It stays at its end, three of three addresses.
    EXPECT_TRUE(shown.Err.ends_with("] 3/3\r\n")) << shown.Err;

    const CliResult dumb = RunProgram(QUENLOR_BIN_DIR "/quenlor-cli", scan, dir_, "dumb");
    EXPECT_EQ(dumb.ExitCode, 0);
    EXPECT_EQ(dumb.Err, "");
    EXPECT_EQ(dumb.Out, shown.Out);
    EXPECT_NE(dumb.Out.find("127.0.181.7"), std::string::npos) << dumb.Out;
}

TEST_F(CliCommandLine, ALedgerPathThatIsNoRegularFileIsRefusedBeforeAnythingIsMade) {
    ASSERT_EQ(::mkfifo((dir_ / "ledger.fifo").c_str(), 0600), 0);
    for (const std::string path : {"ledger.fifo", "/dev/null", "/dev/full"}) {
        SCOPED_TRACE(path);
        const CliResult r = Run({"pool", "--ledger", path});
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_NE(r.Err.find("not a regular file"), std::string::npos) << r.Err;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const fs::path beside = dir_ / (path + suffix);  // an absolute path stays one
            EXPECT_FALSE(fs::exists(beside)) << beside;
        }
    }
}

TEST_F(CliCommandLine, APasswordInTheLedgerLocationIsWarnedAboutAndNeverShown) {
    // Port 1 refuses at once; the error names the location.
    for (const std::string location :
         {"postgresql://bench:Pa55word@127.0.163.1:1/q",
          "postgresql://bench:Pa55@word@127.0.163.1:1/q",
          "postgresql://bench@127.0.163.1:1/q?password=Pa55word&connect_timeout=2"}) {
        SCOPED_TRACE(location);
        const CliResult r = Run({"pool", "--ledger", location});
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Err.find("Pa55"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("~/.pgpass"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("127.0.163.1"), std::string::npos) << r.Err;
    }
    WriteConfig("Ledger=postgresql://bench:Pa55word@127.0.163.1:1/q\n");
    const CliResult fromConfig = Run({"ledger"});
    EXPECT_EQ(fromConfig.ExitCode, 1);
    EXPECT_EQ(fromConfig.Err.find("Pa55"), std::string::npos) << fromConfig.Err;
    EXPECT_NE(fromConfig.Err.find("PGPASSFILE"), std::string::npos) << fromConfig.Err;
}

}  // namespace
}  // namespace quenlor::test
