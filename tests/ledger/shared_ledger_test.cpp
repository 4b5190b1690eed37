// The shared ledger on PostgreSQL as a factory runs it: quenlor-cli against a server of the
// test's own (one for the whole program, a database per case), with other sessions doing what
// an administrator's or another bench's login may do meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <pqxx/pqxx>
#include <string>
#include <vector>

#include "cli_process.h"
#include "postgres_server.h"
#include "temp_folder.h"

namespace quenlor::test {
namespace {

using namespace std::chrono_literals;

PostgresServer& Server() {
    static PostgresServer server;
    return server;
}

constexpr const char* kSerial = "00112233445566778899AABB00000002";

// A bench's folder: its config.ini and the serial list it imports.
struct BenchFolder {
    TempFolder Folder;
    std::string Dir = Folder.Path().string();

    explicit BenchFolder(const std::string& config = "") {
        std::ofstream(Dir + "/config.ini") << "[Quenlor]\nBenchName=bench01\n" << config;
        std::ofstream(Dir + "/list.txt") << kSerial << "\n";
    }
    CliResult Run(std::vector<std::string> args, const std::string& location) const {
        args.insert(args.end(), {"--ledger", location});
        return RunCli(args, Dir);
    }
};

// Another session holds a lock on the pool (an administrator's LOCK TABLE, a session stopped
// mid-transaction): the burn gives up after LedgerLockTimeoutMs, before it has a serial, so
// nothing reaches the box, and says why.
TEST(BoundedWaits, ABurnBehindATableLockFailsWithinTheLockTimeoutAndSendsNothing) {
    const std::string url = Server().NewDatabase();
    BenchFolder bench("LedgerLockTimeoutMs=1000\n");
    ASSERT_EQ(bench.Run({"pool", "import", "list.txt"}, url).ExitCode, 0);

    pqxx::connection other(url);
    pqxx::work locking(other);
    locking.exec("LOCK TABLE quenlor_pool IN SHARE ROW EXCLUSIVE MODE");
    const auto start = std::chrono::steady_clock::now();
    const CliResult burn =
        bench.Run({"burn", "--ip", "127.0.93.1", "--model", "E900V21E", "--serial", "next"}, url);
    const auto waited = std::chrono::steady_clock::now() - start;
    locking.abort();

    EXPECT_EQ(burn.ExitCode, 1) << burn.Out << burn.Err;
    EXPECT_LT(waited, 1000ms + 1s);
    EXPECT_EQ(burn.Out, "") << "no serial was taken";
    EXPECT_NE(burn.Err.find("LedgerLockTimeoutMs"), std::string::npos) << burn.Err;
    EXPECT_NE(burn.Err.find("nothing burnt"), std::string::npos) << burn.Err;
    const CliResult pool = bench.Run({"pool"}, url);
    EXPECT_EQ(pool.Out, "free: 1\nreserved: 0\nheld: 0\nburnt: 0\nretired: 0\n") << pool.Err;
    const std::string records = bench.Run({"ledger", "--format", "csv"}, url).Out;
    EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), 1) << "the header alone";
}

// A bench's login on a database whose tables the owner has not made yet, and a login the
// server does not know: the operator reads what to do, not PostgreSQL's raw refusal.
TEST(ServerRefusals, AreSaidInTheOperatorsWords) {
    const std::string url = Server().NewDatabase();
    {
        pqxx::connection admin(url);
        pqxx::nontransaction(admin).exec("CREATE ROLE bench09 LOGIN");
    }
    const auto as = [&](const std::string& user) {
        std::string other = url;
        other.replace(other.find("user=postgres"), 13, "user=" + user);
        return other;
    };
    BenchFolder bench;
    const CliResult early = bench.Run({"pool"}, as("bench09"));
    EXPECT_EQ(early.ExitCode, 1);
    EXPECT_NE(early.Err.find(": 烧写记录尚未建立: 请管理员用 quenlor_owner 首次打开\n"),
              std::string::npos)
        << early.Err;
    const CliResult stranger = bench.Run({"pool"}, as("nobody"));
    EXPECT_EQ(stranger.ExitCode, 1);
    EXPECT_NE(stranger.Err.find("连不上烧写记录服务器: "), std::string::npos) << stranger.Err;
}

}  // namespace
}  // namespace quenlor::test
