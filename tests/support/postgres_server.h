#pragma once
// A PostgreSQL server of the test's own: initdb and pg_ctl from Debian's postgresql package,
// listening only on a Unix socket in a private folder (no TCP at all), trust authentication.
// Run as the postgres user when the test runs as root, since the server refuses root.
// Stopped and its folder removed when the object goes.
#include <string>
#include <vector>

namespace quenlor::test {

class PostgresServer {
  public:
    PostgresServer();  // initdb and start; throws std::runtime_error with the tools' output
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // libpq's URI for the database "postgres" on this server.
    const std::string& Url() const { return url_; }

    // A new, empty database on this server and its URI, so tests do not see each other's rows.
    std::string NewDatabase();

    // Where the server's programs are (pg_dump, psql, ...).
    const std::string& BinFolder() const { return bin_; }

    void Stop();
    void Start();

  private:
    void Run(std::vector<std::string> argv, const char* what);

    std::string folder_;
    std::string bin_;
    std::string url_;
    int databases_ = 0;
    bool asPostgresUser_ = false;
    bool running_ = false;
};

}  // namespace quenlor::test
