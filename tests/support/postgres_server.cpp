/*
 * Runs a throwaway PostgreSQL server in a temporary folder, reached only through a Unix socket
 * there. The constructor creates the cluster, writes its settings and starts it; NewDatabase then
 * needs it running, while Stop and Start can take it down and up again over the same data. Every
 * server tool goes through Run, which switches user when needed and turns a failure into an
 * exception. The destructor stops the server before deleting the folder.
 */
#include "postgres_server.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "run_process.h"

namespace quenlor::test {

namespace {

constexpr const char* kPort = "5432";

// The newest server version installed.
std::string ServerBin() {
    std::string best;
    std::error_code error;
    // With the error code passed, a missing folder gives an empty loop rather than an exception,
    // and the check below reports it.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        const std::string bin = entry.path().string() + "/bin";
        if (std::filesystem::exists(bin + "/pg_ctl") && bin > best) {
            best = bin;
        }
    }
    if (best.empty()) {
        throw std::runtime_error(
            "no PostgreSQL server in /usr/lib/postgresql/*/bin (scripts/deps installs it)");
    }
    return best;
}

}  // namespace

PostgresServer::PostgresServer() : bin_(ServerBin()) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quenlor-pg-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    folder_ = pattern;
    // initdb and the server refuse to run as root. As root, the folder is therefore given to the
    // postgres user and Run starts each tool as that user.
    asPostgresUser_ = geteuid() == 0;
    if (asPostgresUser_) {
        const passwd* user = getpwnam("postgres");
        if (user == nullptr || chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            throw std::runtime_error("cannot hand " + folder_ + " to the postgres user");
        }
    }
    Run({bin_ + "/initdb", "-D", folder_ + "/data", "-U", "postgres", "-A", "trust", "--no-sync",
         "-E", "UTF8", "--locale=C"},
        "initdb");
    // The socket's name carries the port, and the folder is ours: any port number serves.
    const std::string port = kPort;
    // Appended, because the last setting of a name wins in postgresql.conf. An empty
    // listen_addresses turns TCP off. This has to be written before Start, as the server reads it
    // on starting.
    std::ofstream conf(folder_ + "/data/postgresql.conf", std::ios::app);
    conf << "listen_addresses = ''\n"
         << "port = " << port << "\n"
         << "unix_socket_directories = '" << folder_ << "'\n";
    conf.close();
    url_ = "postgresql:///postgres?host=" + folder_ + "&port=" + port + "&user=postgres";
    Start();
}

PostgresServer::~PostgresServer() {
    try {
        Stop();
    } catch (const std::exception&) {
        // the folder goes anyway
    }
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

std::string PostgresServer::NewDatabase() {
    // Counted up before use, so the databases are ledger1, ledger2 and so on, each empty and apart
    // from the others.
    const std::string name = "ledger" + std::to_string(++databases_);
    Run({bin_ + "/createdb", "-h", folder_, "-p", kPort, "-U", "postgres", name}, "createdb");
    return "postgresql:///" + name + "?host=" + folder_ + "&port=" + kPort + "&user=postgres";
}

void PostgresServer::Start() {
    // With -w, pg_ctl returns only once the server accepts connections, so callers may connect
    // straight away.
    Run({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-l", folder_ + "/server.log", "-w", "-s",
         "start"},
        "pg_ctl start");
    running_ = true;
}

void PostgresServer::Stop() {
    if (!running_) {
        return;
    }
    // Cleared before the command, so if stopping throws, the destructor does not try a second
    // time.
    running_ = false;
    Run({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "fast", "-w", "-s", "stop"},
        "pg_ctl stop");
}

void PostgresServer::Run(std::vector<std::string> argv, const char* what) {
    if (asPostgresUser_) {
        argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    }
    const ProcessResult result = RunProcess(argv);
    if (result.ExitCode != 0) {
        // The server's log often holds the actual reason. When initdb fails there is no log yet,
        // and the text is simply empty.
        std::ifstream log(folder_ + "/server.log");
        const std::string logText((std::istreambuf_iterator<char>(log)),
                                  std::istreambuf_iterator<char>());
        throw std::runtime_error(std::string(what) + " failed: " + result.Output + logText);
    }
}

}  // namespace quenlor::test
