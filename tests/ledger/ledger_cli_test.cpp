// quenlor-cli's pool, ledger and burn --serial next, run as an operator runs them: a folder of
// the test's own as working directory (config.ini and the default ledger file there), the real
// adb and simulated boxes on 127.0.91.x.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli_process.h"
#include "e2e_support.h"
#include "held_serial.h"
#include "ledger/held_release.h"
#include "ledger/ledger.h"
#include "ledger/record_path.h"

namespace quenlor::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

[[maybe_unused]] ::testing::Environment* const kAdbServer =
    ::testing::AddGlobalTestEnvironment(new AdbServerEnvironment);

constexpr const char* kFirst = "0123456789ABCDEF0123446789ABCDEF";
constexpr const char* kSecond = "FEDCBA9876543210FEDCBA9876543210";

class LedgerCli : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quenlor-ledger-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::ofstream(dir_ / "list.txt") << "0123456789abcdef0123446789abcdef\n\nnot a serial\n"
                                         << kSecond << "\r\n"
                                         << "0123456789ABCDEF0123446789ABCDEF\n0123\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    CliResult Run(const Args& args) const { return RunCli(args, dir_.string()); }
    CliResult Burn(const std::string& address, const std::string& serial, Args more = {}) const {
        Args args{"burn", "--ip", address, "--model", "E900V21E", "--serial", serial};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
    std::string Pool() const { return Run({"pool"}).Out; }

    fs::path dir_;
};

TEST_F(LedgerCli, ImportCountsAddedAlreadyAndInvalidLines) {
    const CliResult first = Run({"pool", "import", "list.txt"});
    EXPECT_EQ(first.ExitCode, 0);
    EXPECT_EQ(first.Out, "added: 2\nalready: 1\nmac-clash: 0\nbad-mac: 0\ninvalid: 2\n");
    EXPECT_EQ(first.Err, "invalid lines: 3 6\n");
    EXPECT_TRUE(fs::exists(dir_ / "quenlor-ledger.db"));

    EXPECT_EQ(Run({"pool", "import", "list.txt"}).Out,
              "added: 0\nalready: 3\nmac-clash: 0\nbad-mac: 0\ninvalid: 2\n");
    EXPECT_EQ(Pool(), "free: 2\nreserved: 0\nheld: 0\nburnt: 0\nretired: 0\n");

    // --ledger, before or after the list, and config.ini's Ledger key pick another file.
    EXPECT_EQ(Run({"pool", "import", "list.txt", "--ledger", "other.db"}).Out,
              "added: 2\nalready: 1\nmac-clash: 0\nbad-mac: 0\ninvalid: 2\n");
    EXPECT_EQ(Run({"pool", "--ledger", "other.db"}).Out,
              "free: 2\nreserved: 0\nheld: 0\nburnt: 0\nretired: 0\n");
    std::ofstream(dir_ / "config.ini") << "[Quenlor]\nLedger=third.db\n";
    EXPECT_EQ(Run({"pool", "import", "list.txt"}).ExitCode, 0);
    EXPECT_EQ(Pool(), "free: 2\nreserved: 0\nheld: 0\nburnt: 0\nretired: 0\n");
    EXPECT_TRUE(fs::exists(dir_ / "third.db"));

    const CliResult missing = Run({"pool", "import", "nothing.txt"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Err.find("nothing.txt"), std::string::npos);
}

// A typo in --ledger or Ledger= must not become an empty ledger that says "nothing burnt
// yet": every verb but pool import (and --create) refuses a missing file and makes nothing, no
// ledger, no spool; a libpq keyword/value string is a server's address, never a file name, and
// its password shows nowhere.
TEST_F(LedgerCli, OnlyPoolImportOrCreateMakesALedger) {
    const std::vector<Args> verbs = {
        {"ledger"},
        {"ledger", "--ledger", "typo.db"},
        {"pool"},
        {"pool", "held"},
        {"batch", "--start", "127.0.91.9", "--end", "127.0.91.9"},
        {"station", "--start", "127.0.91.9", "--end", "127.0.91.9", "--until-idle", "1"},
        {"burn", "--ip", "127.0.91.9", "--model", "E900V21E", "--serial", "next"},
        {"burn", "--ip", "127.0.91.9", "--model", "E900V21E", "--serial", kFirst},
    };
    for (const Args& verb : verbs) {
        SCOPED_TRACE(verb.back());
        const CliResult refused = Run(verb);
        EXPECT_EQ(refused.ExitCode, 1) << refused.Out << refused.Err;
        EXPECT_NE(refused.Err.find("烧写记录不存在: "), std::string::npos) << refused.Err;
        EXPECT_NE(refused.Err.find(" (用 pool import 或 --create 新建)"), std::string::npos);
    }
    EXPECT_EQ(Run({"ledger", "--ledger", "/no/such.db"}).Err,
              "quenlor-cli: 烧写记录不存在: /no/such.db (用 pool import 或 --create 新建)\n");
    for (const std::string& location :
         {"host=" + (dir_ / "no-server").string() + " dbname=q password=s3cret",
          std::string(" service=quenlor-no-such-service")}) {
        SCOPED_TRACE(location);
        const CliResult server = Run({"pool", "--ledger", location});
        EXPECT_EQ(server.ExitCode, 1);
        EXPECT_EQ(server.Err.find("s3cret"), std::string::npos) << server.Err;
        EXPECT_EQ(server.Err.find("烧写记录不存在"), std::string::npos) << "not a file";
    }
    // A server on another computer without its certificate checked: one warning, or refused.
    const std::string unchecked = "postgresql://bench02@127.0.91.200:1/q";
    const CliResult warned = Run({"pool", "--ledger", unchecked});
    EXPECT_EQ(warned.ExitCode, 1);
    EXPECT_EQ(warned.Err.find("quenlor-cli: warning: the ledger server is on another computer"), 0U)
        << warned.Err;
    EXPECT_EQ(warned.Err.find("certificate"), warned.Err.rfind("certificate")) << "once";
    std::ofstream(dir_ / "config.ini") << "[Quenlor]\nRequireVerifiedTls=1\n";
    const CliResult refused = Run({"pool", "--ledger", unchecked});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("(RequireVerifiedTls=1)"), std::string::npos) << refused.Err;
    EXPECT_EQ(refused.Err.find("warning"), std::string::npos) << refused.Err;
    fs::remove(dir_ / "config.ini");

    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        made.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(made, std::vector<std::string>{"list.txt"});

    EXPECT_EQ(Run({"ledger", "--create"}).ExitCode, 0);
    EXPECT_TRUE(fs::exists(dir_ / "quenlor-ledger.db"));
    EXPECT_EQ(Run({"pool"}).ExitCode, 0);
}

TEST_F(LedgerCli, LedgerThatCannotBeOpenedStopsTheBurnUnlessNoLedger) {
    const CliResult refused =
        Burn("127.0.91.9", kFirst, {"--ledger", (dir_ / "missing" / "x.db").string()});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Out, "");
    EXPECT_NE(refused.Err.find("missing/x.db"), std::string::npos) << refused.Err;
    EXPECT_NE(refused.Err.find("--no-ledger"), std::string::npos) << refused.Err;

    const CliResult bad = Run({"ledger", "--since", "15.12.2026"});
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_EQ(
        Run({"burn", "--ip", "127.0.91.9", "--model-index", "0", "--serial", "next", "--no-ledger"})
            .ExitCode,
        2);
}

TEST_F(LedgerCli, BurnFromThePoolRecordsRefusesReuseAndReturnsFailedSerials) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const std::string address = "127.0.91.1";
    SimulatedBoxes boxes({Box(address, {5555})});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    std::ofstream(dir_ / "config.ini") << "[Quenlor]\nBenchName=台架七\n";
    ASSERT_EQ(Run({"pool", "import", "list.txt"}).ExitCode, 0);

    const CliResult first = Burn(address, "next");
    EXPECT_EQ(first.ExitCode, 0) << first.Err;
    // Recipe 6 writes through a firmware tool, which has no read form.
    const std::string unverifiable = "unverifiable: 此型号无法读回\n";
    EXPECT_EQ(first.Out, std::string("serial: ") + kFirst + "\n烧写成功!\n" + unverifiable);
    EXPECT_EQ(boxes.ToolValue(0, "skset", "sn"), kFirst);
    EXPECT_EQ(Pool(), "free: 1\nreserved: 0\nheld: 0\nburnt: 1\nretired: 0\n");

    // The same serial again, typed in another letter case: refused before adb runs.
    const std::size_t commands = boxes.CommandLog(0).size();
    const CliResult again = Burn(address, "0123456789abcdef0123446789abcdef");
    EXPECT_EQ(again.ExitCode, 3);
    EXPECT_EQ(again.Out, "");
    EXPECT_TRUE(again.Err.starts_with(std::string("串号 ") + kFirst + " 已于 20"));
    EXPECT_TRUE(again.Err.ends_with(" 烧写到 " + address +
                                    " (台架七)。仍要烧写?\n"
                                    "quenlor-cli: burn refused; --allow-reuse burns it again\n"))
        << again.Err;
    EXPECT_EQ(boxes.CommandLog(0).size(), commands);
    // Reuse is the operator's call into the box the serial was burnt into alone, known by its
    // hardware identity.
    const CliResult allowed = Burn(address, "0123456789abcdef0123446789abcdef", {"--allow-reuse"});
    EXPECT_EQ(allowed.ExitCode, 0) << allowed.Err;

    // A box that does not answer: the serial taken for it goes back and comes out next again.
    const CliResult failed = Burn("127.0.91.2", "next");
    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_EQ(failed.Out, std::string("serial: ") + kSecond + "\n烧写失败!\n");
    EXPECT_EQ(Pool(), "free: 1\nreserved: 0\nheld: 0\nburnt: 1\nretired: 0\n");
    // Its family cannot be read back, yet the box is known burnt: a record names its hardware
    // identity. The next serial goes into it only over the operator's --overwrite.
    const CliResult burnt = Burn(address, "next");
    EXPECT_EQ(burnt.ExitCode, 3) << burnt.Out << burnt.Err;
    EXPECT_TRUE(burnt.Err.starts_with("该机顶盒已有串号 0123456789abcdef0123446789abcdef ("))
        << burnt.Err;
    EXPECT_EQ(Pool(), "free: 1\nreserved: 0\nheld: 0\nburnt: 1\nretired: 0\n");
    EXPECT_EQ(Burn(address, "next", {"--overwrite"}).Out,
              std::string("serial: ") + kSecond + "\n烧写成功!\n" + unverifiable);

    const CliResult empty = Burn(address, "next");
    EXPECT_EQ(empty.ExitCode, 4);
    EXPECT_EQ(empty.Err, "串号已用完\n");
    EXPECT_EQ(empty.Out, "");
    EXPECT_EQ(Burn(address, "xyz").ExitCode, 2);

    const CliResult json = Run({"ledger", "--format", "json"});
    EXPECT_EQ(json.ExitCode, 0);
    const std::string prefix = "\"bench\": \"台架七\", \"address\": \"";
    for (const std::string& expected :
         {prefix + address +
              "\", \"port\": 5555, \"model\": \"E900V21E\", \"recipe\": 6, "
              "\"serial\": \"" +
              kFirst +
              "\", \"mac\": \"44:67:89:AB:CD:EF\", "
              "\"outcome\": \"succeeded\", \"verification\": ",
          std::string("\"serial\": \"0123456789abcdef0123446789abcdef\""),
          std::string("\"outcome\": \"failed\""), std::string("\"outcome\": \"invalid-serial\""),
          std::string("\"reuse\": true")}) {
        EXPECT_NE(json.Out.find(expected), std::string::npos) << expected << "\n" << json.Out;
    }
    const CliResult csv = Run({"ledger", "--format", "csv"});
    EXPECT_TRUE(
        csv.Out.starts_with("\xEF\xBB\xBFtime,bench,address,port,model,recipe,serial,mac,"
                            "outcome,verification,detail,reuse,operator,previous_serial,"
                            "previous_mac,box_id\n"));
    EXPECT_EQ(std::count(csv.Out.begin(), csv.Out.end(), '\n'), 6) << "header and five burns";
    EXPECT_EQ(Run({"ledger", "--since", "2000-01-01"}).Out, Run({"ledger"}).Out);
    EXPECT_EQ(Run({"ledger", "--since", "2999-01-01", "--format", "csv"}).Out,
              "\xEF\xBB\xBFtime,bench,address,port,model,recipe,serial,mac,outcome,verification,"
              "detail,reuse,operator,previous_serial,previous_mac,box_id\n");
}

// The tables an operator reads show each time in local time with its offset; CSV and JSON keep
// UTC. The zone is set for the children, so the expectation holds on any machine.
TEST_F(LedgerCli, TablesShowLocalTimeWhileCsvAndJsonKeepUtc) {
    using namespace std::chrono;
    const auto at = sys_days{year{2026} / 12 / 15} + hours{9} + minutes{22} + seconds{44};
    {
        const auto book =
            ledger::OpenLedger((dir_ / "quenlor-ledger.db").string(), [at] { return at; });
        book->SetParty("台架七", "张三");
        book->ImportSerials({kFirst});
        test::HoldForBox(*book, kFirst, {"127.0.91.30", 5555, "E900V21E"}, "台架七");
    }
    const char* saved = std::getenv("TZ");
    const std::string before = saved != nullptr ? saved : "";
    ::setenv("TZ", "CST-8", 1);
    const std::string local = "2026-12-15 17:22:44 +0800";
    const std::string utc = "2026-12-15T09:22:44Z";
    for (const Args& table : {Args{"ledger"}, Args{"pool", "held"}}) {
        const CliResult shown = Run(table);
        EXPECT_EQ(shown.ExitCode, 0) << shown.Err;
        EXPECT_NE(shown.Out.find(local), std::string::npos) << shown.Out;
        EXPECT_EQ(shown.Out.find(utc), std::string::npos) << shown.Out;
        for (const char* format : {"csv", "json"}) {
            Args other = table;
            other.insert(other.end(), {"--format", format});
            const std::string out = Run(other).Out;
            EXPECT_NE(out.find(utc), std::string::npos) << out;
            EXPECT_EQ(out.find(local), std::string::npos) << out;
        }
    }
    if (saved != nullptr) {
        ::setenv("TZ", before.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
}

// Reading one of the ledger's own files as a list would open and close it in the process
// that has the ledger open, dropping SQLite's locks there: refused before the ledger opens.
TEST_F(LedgerCli, TheLedgersOwnFilesAreNeverReadAsAList) {
    ASSERT_EQ(Run({"pool", "import", "list.txt"}).ExitCode, 0);
    fs::create_symlink(dir_ / "quenlor-ledger.db", dir_ / "serials.txt");
    for (const char* own : {"quenlor-ledger.db", "./quenlor-ledger.db-wal", "serials.txt",
                            "quenlor-ledger.db.spool"}) {
        const CliResult refused = Run({"pool", "import", own});
        EXPECT_EQ(refused.ExitCode, 1) << own;
        EXPECT_NE(refused.Err.find("这是烧写记录的文件"), std::string::npos) << refused.Err;
    }
    EXPECT_EQ(Pool(), "free: 2\nreserved: 0\nheld: 0\nburnt: 0\nretired: 0\n");
}

// Releasing a held serial reads its box first: a box that still holds the serial keeps it
// held; one that holds another serial lets it go; one that cannot be reached is the operator's
// word, recorded with the reason.
TEST_F(LedgerCli, ReleaseReadsTheBoxFirstAndRefusesWhileItHoldsTheSerial) {
    ASSERT_TRUE(AdbServerEnvironment::Started());
    const std::string address = "127.0.91.21";
    BoxSpec spec = Box(address, {5555});
    spec.Equipment = spec.Model = "EC6108V9";
    spec.BuildId = "B020";
    SimulatedBoxes boxes({spec});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const CliResult burnt =
        Run({"burn", "--ip", address, "--model", "EC6108V9", "--serial", kFirst, "--no-ledger"});
    ASSERT_EQ(burnt.ExitCode, 0) << burnt.Out << burnt.Err;
    ASSERT_EQ(Run({"pool", "import", "list.txt"}).ExitCode, 0);
    {
        const auto book = ledger::OpenLedger((dir_ / "quenlor-ledger.db").string());
        HoldForBox(*book, kFirst, {address, 5555, "EC6108V9"}, "台架");
        HoldForBox(*book, kSecond, {"127.0.91.22", 5555, "EC6108V9"}, "台架");  // nobody there
    }

    const CliResult refused = Run({"pool", "release", kFirst, "--reason", "checked"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("机顶盒 " + address + " 上仍有串号 " + kFirst), std::string::npos)
        << refused.Err;
    EXPECT_EQ(Pool(), "free: 0\nreserved: 0\nheld: 2\nburnt: 0\nretired: 0\n");

    {
        // A burn holds the box's lease (it may be writing the serial now): no release.
        const auto burning = ledger::OpenLedger((dir_ / "quenlor-ledger.db").string());
        std::string key;
        for (const ledger::PoolEntry& entry : burning->Held()) {
            if (entry.Serial == kSecond) {
                key = ledger::LeaseKey(entry.Box.BoxId, entry.Box.Address, entry.Bench);
            }
        }
        ASSERT_TRUE(burning->TakeLease(key));
        const CliResult busy = Run({"pool", "release", kSecond, "--reason", "checked"});
        EXPECT_EQ(busy.ExitCode, 1);
        EXPECT_NE(busy.Err.find(ledger::kMsgReleaseWhileBurning), std::string::npos) << busy.Err;
        burning->DropLease(key);
    }
    const CliResult unchecked = Run({"pool", "release", kSecond, "--reason", "checked"});
    EXPECT_EQ(unchecked.ExitCode, 0) << unchecked.Err;
    EXPECT_NE(unchecked.Err.find("未能核对机顶盒 127.0.91.22"), std::string::npos) << unchecked.Err;
    const CliResult held = Run({"pool", "held", "--format", "csv"});
    EXPECT_EQ(held.Out.find(kSecond), std::string::npos) << held.Out;

    // The box rewritten with another serial: now it may go.
    ASSERT_EQ(Run({"burn", "--ip", address, "--model", "EC6108V9", "--serial",
                   "00112233445566778899AABBCCDDEE02", "--no-ledger"})
                  .ExitCode,
              0);
    EXPECT_EQ(Run({"pool", "release", kFirst, "--reason", "rewritten"}).ExitCode, 0);
    EXPECT_EQ(Pool(), "free: 2\nreserved: 0\nheld: 0\nburnt: 0\nretired: 0\n");
}

}  // namespace
}  // namespace quenlor::test
