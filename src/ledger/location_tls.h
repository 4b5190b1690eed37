#pragma once
// Whether a PostgreSQL location lets libpq check the server it reaches: a server on another
// computer reached without sslmode=verify-full (or verify-ca) may be anyone on the way. Pure,
// but for PGSSLMODE, which libpq reads as the location's default.
#include <string>

namespace quenlor::ledger {

enum class ServerTls {
    NotAServer,  // a file
    Local,       // a Unix socket, localhost, 127.0.0.1 or ::1: nothing on the way
    Verified,    // sslmode verify-full or verify-ca
    Service,     // service=: its sslmode lies in the service file, not told here
    Unverified,  // another computer, its certificate unchecked
};

ServerTls TlsOf(const std::string& location);

// The one line said per run for an unverified server; RequireVerifiedTls=1 refuses it.
inline constexpr const char* kUnverifiedTlsWarning =
    "the ledger server is on another computer and its certificate is not checked; add "
    "sslmode=verify-full (and the CA in sslrootcert or ~/.postgresql/root.crt) to the location";
inline constexpr const char* kUnverifiedTlsRefusal =
    "烧写记录服务器的证书未经核对 (RequireVerifiedTls=1): 请在地址中加 sslmode=verify-full";

}  // namespace quenlor::ledger
