/*
 * Sorts a ledger location into a ServerTls value from its text and, for what the text leaves out,
 * PGSSLMODE and PGHOST; no connection is made. TlsOf splits the location into lower-cased names
 * and their values with KeywordPairs or UriPairs, then looks at sslmode first and the host after
 * it, with service counting only where no host is given. Values stay as written: percent-escapes
 * in a URI are not decoded.
 */
#include "ledger/location_tls.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "ledger/ledger_text.h"

namespace quenlor::ledger {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        // std::tolower is undefined for negative values other than EOF, which a non-ASCII byte
        // would be where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The keyword/value form's pairs; a quoted value keeps its blanks.
std::map<std::string, std::string> KeywordPairs(const std::string& text) {
    std::map<std::string, std::string> pairs;
    std::size_t i = 0;
    while (i < text.size()) {
        i = text.find_first_not_of(" \t", i);
        if (i == std::string::npos) {
            break;
        }
        const std::size_t eq = text.find('=', i);
        if (eq == std::string::npos) {
            break;
        }
        std::string key = text.substr(i, eq - i);
        // Blanks may surround the equals sign: "host = db" first yields the key "host ", trimmed
        // here, and the value search below skips the blank before "db".
        key.erase(key.find_last_not_of(" \t") + 1);
        std::size_t v = text.find_first_not_of(" \t", eq + 1);
        std::string value;
        if (v != std::string::npos && text[v] == '\'') {
            for (++v; v < text.size() && text[v] != '\''; ++v) {
                // A backslash takes the next character literally, so an escaped quote joins the
                // value instead of ending it.
                value += text[v] == '\\' && v + 1 < text.size() ? text[++v] : text[v];
            }
            // Steps over the closing quote; if there was none, v ends one past the text's size,
            // which still stops the outer loop.
            ++v;
        } else if (v != std::string::npos) {
            const std::size_t end = text.find_first_of(" \t", v);
            value = text.substr(v, end == std::string::npos ? std::string::npos : end - v);
            v = end == std::string::npos ? text.size() : end;
        } else {
            v = text.size();
        }
        pairs[Lower(key)] = value;
        i = v;
    }
    return pairs;
}

// The URI form's host (its authority's, which a host= parameter overrides) and parameters.
std::map<std::string, std::string> UriPairs(const std::string& uri) {
    std::map<std::string, std::string> pairs;
    // The text must contain "://": find's npos plus 3 would wrap round to 2.
    const std::size_t start = uri.find("://") + 3;
    const std::size_t query = uri.find('?', start);
    std::string authority = uri.substr(start, uri.find_first_of("/?", start) - start);
    // The last "@" ends the user information, so "u:p@ss@db" gives "db" even though the password
    // holds one.
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
        authority = authority.substr(at + 1);
    }
    std::string host = authority;
    if (!host.empty() && host[0] == '[') {
        // Brackets keep an IPv6 address's colons from being read as the port separator:
        // "[::1]:5432" gives "::1".
        host = host.substr(1, host.find(']') - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    pairs["host"] = host;
    if (query != std::string::npos) {
        std::size_t i = query + 1;
        while (i <= uri.size()) {
            std::size_t end = uri.find('&', i);
            if (end == std::string::npos) {
                end = uri.size();
            }
            const std::string pair = uri.substr(i, end - i);
            const std::size_t eq = pair.find('=');
            if (eq != std::string::npos) {
                // Stored after the authority's host, so a host= parameter replaces it; of repeated
                // parameters the last one wins.
                pairs[Lower(pair.substr(0, eq))] = pair.substr(eq + 1);
            }
            i = end + 1;
        }
    }
    return pairs;
}

bool IsLocalHost(const std::string& hosts) {
    // A list of hosts is local only when every one is.
    std::size_t i = 0;
    do {
        std::size_t end = hosts.find(',', i);
        const std::string host =
            Lower(hosts.substr(i, end == std::string::npos ? std::string::npos : end - i));
        // "%2f" is an encoded slash, the start of a socket directory in a URI. An empty entry
        // counts as local, as does a wholly empty list.
        const bool local = host.empty() || host[0] == '/' || host.rfind("%2f", 0) == 0 ||
                           host == "localhost" || host == "127.0.0.1" || host == "::1";
        if (!local) {
            return false;
        }
        i = end == std::string::npos ? std::string::npos : end + 1;
    } while (i != std::string::npos);
    return true;
}

}  // namespace

ServerTls TlsOf(const std::string& location) {
    if (!IsServerLocation(location)) {
        return ServerTls::NotAServer;
    }
    std::map<std::string, std::string> pairs =
        IsKeywordLocation(location) ? KeywordPairs(location) : UriPairs(location);
    std::string sslmode = pairs.count("sslmode") != 0 ? pairs["sslmode"] : "";
    if (sslmode.empty()) {
        const char* fromEnvironment = std::getenv("PGSSLMODE");
        sslmode = fromEnvironment != nullptr ? fromEnvironment : "";
    }
    if (sslmode == "verify-full" || sslmode == "verify-ca") {
        return ServerTls::Verified;
    }
    // hostaddr goes first because libpq connects to that address when both are given.
    std::string host = pairs.count("hostaddr") != 0 ? pairs["hostaddr"] : pairs["host"];
    if (host.empty() && pairs.count("service") != 0) {
        return ServerTls::Service;
    }
    if (host.empty()) {
        const char* fromEnvironment = std::getenv("PGHOST");
        host = fromEnvironment != nullptr ? fromEnvironment : "";
    }
    return IsLocalHost(host) ? ServerTls::Local : ServerTls::Unverified;
}

}  // namespace quenlor::ledger
