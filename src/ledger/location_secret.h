#pragma once
// A PostgreSQL password in a ledger location is seen by anyone who lists processes or reads a
// world-readable config.ini, and error messages would repeat it. Pure.
#include <string>

namespace quenlor::ledger {

// The text with every password it carries replaced by "***", in each form libpq takes: the
// URI's user information (user:pass@, a password holding "@" or "%40" included), its
// ?password= / &password= parameter, and a key/value string's password=value or
// password='quoted value'.
std::string MaskPasswords(const std::string& text);

// Whether a ledger location names a password in any of those forms.
bool CarriesPassword(const std::string& location);

// The one line said when it does, naming the safer ways.
inline constexpr const char* kPasswordInLocationWarning =
    "the ledger location carries a password, which others can read in the process list and "
    "in config.ini; keep it in ~/.pgpass (or the file PGPASSFILE names), or name a service "
    "in PGSERVICE, and leave it out of --ledger and Ledger=";

}  // namespace quenlor::ledger
