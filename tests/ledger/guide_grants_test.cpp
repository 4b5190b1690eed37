// The administrator's guide taken at its word: the SQL of docs/administration.md (read from the
// guide itself, so the two cannot drift) run against a server of the test's own, a bench's login
// made exactly as it says, every statement no bench may make refused by the server, and every
// bench verb of quenlor-cli still working for that login.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <pqxx/pqxx>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "e2e_support.h"
#include "temp_folder.h"
#include "test_postgres.h"

namespace quenlor::test {
namespace {

using ledger::Server;

constexpr const char* kSerial = "00112233445566778899AABB00000177";
constexpr const char* kOther = "00112233445566778899AABB00000178";

// The lines of the guide's ````language` blocks under `heading` (up to the next heading of
// that level or above), one vector per block.
std::vector<std::vector<std::string>> GuideBlocks(const std::string& heading,
                                                  const std::string& language) {
    std::ifstream in(std::string(QUENLOR_SOURCE_DIR) + "/docs/administration.md");
    std::vector<std::vector<std::string>> blocks;
    std::string line;
    bool inSection = false;
    bool inBlock = false;
    while (std::getline(in, line)) {
        if (!inBlock && line.starts_with("#")) {
            if (inSection && line.find_first_not_of('#') <= heading.find_first_not_of('#')) {
                break;
            }
            inSection = inSection || line == heading;
        } else if (inSection && !inBlock && line == "```" + language) {
            inBlock = true;
            blocks.emplace_back();
        } else if (inBlock && line == "```") {
            inBlock = false;
        } else if (inBlock) {
            blocks.back().push_back(line);
        }
    }
    return blocks;
}

// The guide's SQL blocks under `heading`, each as its statements, comments dropped.
std::vector<std::vector<std::string>> GuideSql(const std::string& heading) {
    std::vector<std::vector<std::string>> blocks;
    for (const std::vector<std::string>& lines : GuideBlocks(heading, "sql")) {
        std::string text;
        for (const std::string& line : lines) {
            text += line.substr(0, line.find("--")) + "\n";
        }
        std::vector<std::string> statements;
        std::stringstream split(text);
        for (std::string statement; std::getline(split, statement, ';');) {
            if (statement.find_first_not_of(" \n") != std::string::npos) {
                statements.push_back(statement);
            }
        }
        blocks.push_back(statements);
    }
    return blocks;
}

// The server's URI for `database` as `user`.
std::string As(const std::string& user, const std::string& database) {
    std::string url = Server().Url();
    url.replace(url.find("/postgres?"), 10, "/" + database + "?");
    url.replace(url.find("user=postgres"), 13, "user=" + user);
    return url;
}

void RunAs(const std::string& user, const std::string& database,
           const std::vector<std::string>& statements) {
    pqxx::connection connection(As(user, database));
    for (const std::string& statement : statements) {
        pqxx::nontransaction(connection).exec(statement);
    }
}

// What the server says to `statement` from this login: "ok", "denied" (no privilege) or its
// message.
std::string Try(pqxx::connection& connection, const std::string& statement) {
    try {
        pqxx::work work(connection);
        work.exec(statement);
        work.commit();
        return "ok";
    } catch (const pqxx::insufficient_privilege&) {
        return "denied";
    } catch (const pqxx::sql_error& error) {
        return error.what();
    }
}

struct BenchFolder {
    TempFolder Folder;
    std::string Dir = Folder.Path().string();
    std::string Location;

    explicit BenchFolder(const std::string& user) : Location(As(user, "quenlor")) {
        std::ofstream(Dir + "/config.ini") << "[Quenlor]\nBenchName=claims-to-be-bench02\n"
                                           << "Operator=王五\n";
        std::ofstream(Dir + "/list.txt") << kSerial << "\n" << kOther << "\n";
    }
    CliResult Run(std::vector<std::string> args) const {
        args.insert(args.end(), {"--ledger", Location});
        return RunCli(args, Dir);
    }
};

// What the guide of earlier versions granted the bench role: the tables themselves.
const std::vector<std::string> kEarlierGrants = {
    "GRANT SELECT ON quenlor_meta TO quenlor_bench",
    "GRANT SELECT, INSERT, UPDATE ON quenlor_pool TO quenlor_bench",
    "GRANT SELECT, INSERT ON quenlor_records TO quenlor_bench",
    "GRANT INSERT ON quenlor_pool_events TO quenlor_bench",
    "GRANT SELECT, INSERT, UPDATE ON quenlor_leases TO quenlor_bench",
    "GRANT USAGE ON SEQUENCE quenlor_pool_id_seq, quenlor_records_id_seq, "
    "quenlor_pool_events_id_seq TO quenlor_bench"};

// The database, its roles and their grants as the guide makes them, on a database an earlier
// version's guide had set up (its grants taken back as the guide says), and the serials
// imported by bench01.
void SetUpAsTheGuideSays(const BenchFolder& bench) {
    const auto blocks = GuideSql("### The database and the roles");
    ASSERT_EQ(blocks.size(), 3u) << "the superuser's, the owner's grants, the earlier ones back";
    ASSERT_NO_THROW(RunAs("postgres", "postgres", blocks[0]));
    BenchFolder owner("quenlor_owner");
    const CliResult first = owner.Run({"pool"});  // the owner's first open makes the tables
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    ASSERT_NO_THROW(RunAs("quenlor_owner", "quenlor", kEarlierGrants));
    ASSERT_NO_THROW(RunAs("quenlor_owner", "quenlor", blocks[2]));
    ASSERT_NO_THROW(RunAs("quenlor_owner", "quenlor", blocks[1]));
    const CliResult import = bench.Run({"pool", "import", "list.txt"});
    ASSERT_EQ(import.ExitCode, 0) << import.Err;
}

TEST(AdministrationGuide, ABenchLoginMayCallTheFunctionsAndNothingElse) {
    BenchFolder bench("bench01");
    ASSERT_NO_FATAL_FAILURE(SetUpAsTheGuideSays(bench));

    pqxx::connection login(As("bench01", "quenlor"));
    const std::string denied = "denied";
    const struct {
        const char* What;
        std::string Statement;
    } forbidden[] = {
        {"free every held and burnt serial",
         "UPDATE quenlor_pool SET state = 'free' WHERE state IN ('burnt', 'held')"},
        {"another serial's MAC past the clash check",
         std::string("UPDATE quenlor_pool SET serial = '") + kOther + "', mac_key = 'X'"},
        {"delete pool rows", "DELETE FROM quenlor_pool"},
        {"a record under another bench's name and time",
         "INSERT INTO quenlor_records (time, bench, address, port, model, recipe, serial, "
         "serial_key, mac, outcome, verification, detail, reuse) VALUES ('2026-01-01T00:00:00Z', "
         "'bench02', '127.0.177.2', 5555, 'M', 0, 'S', 'S', 'M', 'succeeded', 'off', '', false)"},
        {"an event of its own", "INSERT INTO quenlor_pool_events DEFAULT VALUES"},
        {"a lease taken from another", "UPDATE quenlor_leases SET holder = ''"},
        {"the pool's rules changed", "DELETE FROM quenlor_transitions"},
        {"the pool locked", "LOCK TABLE quenlor_pool IN SHARE ROW EXCLUSIVE MODE"},
        {"rows locked", "SELECT serial FROM quenlor_pool FOR UPDATE"},
        {"another burn's claim token read", "SELECT claim FROM quenlor_pool"},
        {"a table made", "CREATE TABLE quenlor_mine (x int)"},
        {"a temporary table made", "CREATE TEMP TABLE mine (x int)"},
        {"a function slipped into the benches' schema",
         "CREATE FUNCTION quenlor_api.mine() RETURNS int LANGUAGE sql AS 'SELECT 1'"},
        {"the rules' step called round its function",
         std::string("SELECT quenlor_step('', '', '', 0, '") + kSerial +
             "', 'release_held', '', 0, '', '', '')"},
    };
    for (const auto& each : forbidden) {
        EXPECT_EQ(Try(login, each.Statement), denied) << each.What;
    }
    // The functions take a bench name, a record's time and a clock, and heed none of them from
    // a bench's login: its record is its login's, at the server's time.
    EXPECT_EQ(Try(login,
                  std::string("SELECT quenlor_api.record('c', 'bench02', '张三', 1, 'none', "
                              "'2020-01-01T00:00:00Z', 'bench02', '127.0.177.2', 5555, 'M', 0, '") +
                      kOther + "', 'M', 'failed', 'off', 'forged', false, '张三', '', '', '')"),
              "ok");
    EXPECT_NE(Try(login, "SELECT quenlor_api.step('c', 'b', 'o', 0, 'x', 'hold', '')")
                  .find("not a step of its own: hold"),
              std::string::npos)
        << "only the operator's words and a burn's end have a step of their own";
    {
        pqxx::read_transaction read(login);
        const pqxx::row forged = read.exec1(
            "SELECT bench, time > to_char(now() AT TIME ZONE 'UTC' - interval '1 minute', "
            "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') FROM quenlor_records WHERE detail = 'forged'");
        EXPECT_EQ(forged[0].as<std::string>(), "bench01");
        EXPECT_TRUE(forged[1].as<bool>());
    }

    // Every bench verb through quenlor-cli, a real burn from the pool included.
    ASSERT_TRUE(AdbServerEnvironment::Started());
    SimulatedBoxes boxes({Box("127.0.177.1", {5555})});
    ASSERT_TRUE(boxes.Ready()) << boxes.Error();
    const CliResult burn =
        bench.Run({"burn", "--ip", "127.0.177.1", "--model", "E900V21E", "--serial", "next"});
    EXPECT_EQ(burn.ExitCode, 0) << burn.Err;
    EXPECT_EQ(boxes.ToolValue(0, "skset", "sn"), kSerial);
    EXPECT_EQ(bench.Run({"pool"}).Out, "free: 1\nreserved: 0\nheld: 0\nburnt: 1\nretired: 0\n");
    // The server applies the pool's rules whatever the client asks: a burnt serial is not
    // released, nor is a serial sent that this burn never took.
    {
        pqxx::work work(login);
        const auto asked = [&](const std::string& call) {
            return work.exec1("SELECT quenlor_api." + call)[0].as<bool>();
        };
        EXPECT_FALSE(
            asked(std::string("step('c', 'b', 'o', 0, '") + kSerial + "', 'release_held', 'x')"));
        EXPECT_FALSE(asked(std::string("mark_sent('forged', '', '', 0, '") + kOther +
                           "', '127.0.177.3', 5555, 'M', 'b0x')"));
        work.commit();
    }
    EXPECT_EQ(bench.Run({"pool"}).Out, "free: 1\nreserved: 0\nheld: 0\nburnt: 1\nretired: 0\n");
    const CliResult held = bench.Run({"pool", "held"});
    EXPECT_EQ(held.ExitCode, 0) << held.Err;
    const CliResult records = bench.Run({"ledger", "--format", "csv"});
    EXPECT_EQ(records.ExitCode, 0) << records.Err;
    EXPECT_NE(records.Out.find(std::string(",bench01,127.0.177.1,5555,E900V21E,")),
              std::string::npos)
        << records.Out;
    EXPECT_EQ(records.Out.find("claims-to-be-bench02"), std::string::npos) << records.Out;
    EXPECT_NE(records.Out.find("王五"), std::string::npos) << "the operator the bench gives";

    // A server an earlier version left without this version's functions: a bench's program
    // refuses in words until the owner opens it.
    RunAs("quenlor_owner", "quenlor", {"DELETE FROM quenlor_meta WHERE key = 'rules'"});
    const CliResult early = bench.Run({"pool"});
    EXPECT_EQ(early.ExitCode, 1);
    EXPECT_NE(early.Err.find("烧写记录尚未建立: 请管理员用 quenlor_owner 首次打开"),
              std::string::npos)
        << early.Err;
    EXPECT_EQ(BenchFolder("quenlor_owner").Run({"pool"}).ExitCode, 0);
    EXPECT_EQ(bench.Run({"pool"}).ExitCode, 0);
}

// Every right bench01 has on the database, its schemas, tables, columns and functions.
std::string BenchRights() {
    pqxx::connection admin(As("postgres", "quenlor"));
    pqxx::read_transaction read(admin);
    return read
        .exec1(R"sql(
SELECT string_agg(what, ' ' ORDER BY what) FROM (
  SELECT 'database:' || p FROM unnest(ARRAY['CONNECT', 'TEMP', 'CREATE']) p
    WHERE has_database_privilege('bench01', 'quenlor', p)
  UNION ALL SELECT n || ':' || p FROM unnest(ARRAY['public', 'quenlor_api']) n,
    unnest(ARRAY['USAGE', 'CREATE']) p WHERE has_schema_privilege('bench01', n, p)
  UNION ALL SELECT c.relname || ':' || p FROM pg_class c,
    unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', 'DELETE', 'TRUNCATE', 'REFERENCES']) p
    WHERE c.relname LIKE 'quenlor%' AND c.relkind IN ('r', 'S')
      AND has_table_privilege('bench01', c.oid, p)
  UNION ALL SELECT c.relname || '.' || a.attname FROM pg_class c
    JOIN pg_attribute a ON a.attrelid = c.oid
    WHERE c.relname LIKE 'quenlor%' AND c.relkind = 'r' AND a.attnum > 0
      AND has_column_privilege('bench01', c.oid, a.attnum, 'SELECT,UPDATE,INSERT')
  UNION ALL SELECT p.oid::regprocedure::text FROM pg_proc p
    WHERE (p.proname LIKE 'quenlor%' OR p.pronamespace = 'quenlor_api'::regnamespace)
      AND has_function_privilege('bench01', p.oid, 'EXECUTE')
) rights (what))sql")[0]
        .as<std::string>();
}

// The guide's backup and restore, line by line as written (each run as the role its comment
// names, against this server), on a server that then lost the database and the roles.
TEST(AdministrationGuide, TheBackupDrillRestoresTheBenchRoleWithTheSameRights) {
    BenchFolder bench("bench01");
    ASSERT_NO_FATAL_FAILURE(SetUpAsTheGuideSays(bench));
    const std::string before = BenchRights();
    EXPECT_NE(before.find("database:CONNECT"), std::string::npos) << before;
    EXPECT_EQ(before.find("database:TEMP"), std::string::npos) << before;
    EXPECT_NE(before.find("quenlor_api.take("), std::string::npos) << before;

    const std::string url = Server().Url();
    const auto option = [&](const std::string& name) {
        const std::size_t at = url.find(name + "=") + name.size() + 1;
        return url.substr(at, url.find('&', at) - at);
    };
    const auto blocks = GuideBlocks("### Backup and restore drill", "sh");
    ASSERT_EQ(blocks.size(), 2u) << "the backup, then the restore";
    const auto run = [&](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            if (line == "umask 077") {
                ::umask(077);
                continue;
            }
            const std::size_t as = line.find("# as ");
            ASSERT_NE(as, std::string::npos) << "whom it runs as: " << line;
            std::vector<std::string> words;
            std::stringstream split(line.substr(0, as));
            for (std::string word; split >> word;) {
                words.push_back(word);
            }
            const std::string program = Server().BinFolder() + "/" + words[0];
            words.erase(words.begin());
            words.insert(words.end(), {"--host=" + option("host"), "--port=" + option("port"),
                                       "--username=" + line.substr(as + 5)});
            const CliResult done = RunProgram(program, words, bench.Dir, std::nullopt);
            ASSERT_EQ(done.ExitCode, 0) << line << "\n" << done.Out << done.Err;
        }
    };
    ASSERT_NO_FATAL_FAILURE(run(blocks[0]));
    struct stat roles {};
    ASSERT_EQ(::stat((bench.Dir + "/quenlor-roles.sql").c_str(), &roles), 0);
    EXPECT_EQ(roles.st_mode & 0777, 0600U) << "the password hashes are the superuser's alone";

    RunAs("postgres", "postgres",
          {"DROP DATABASE quenlor", "DROP ROLE bench01, bench02, quenlor_bench, quenlor_owner"});
    ASSERT_NO_FATAL_FAILURE(run(blocks[1]));
    EXPECT_EQ(BenchRights(), before);
    const CliResult pool = bench.Run({"pool"});
    EXPECT_EQ(pool.Out, "free: 2\nreserved: 0\nheld: 0\nburnt: 0\nretired: 0\n") << pool.Err;
    pqxx::connection login(As("bench01", "quenlor"));
    EXPECT_EQ(Try(login, "CREATE TEMP TABLE t (x int)"), "denied");
    EXPECT_EQ(Try(login, "UPDATE quenlor_pool SET state = 'free'"), "denied");
}

}  // namespace
}  // namespace quenlor::test
