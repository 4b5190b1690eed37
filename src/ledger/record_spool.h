#pragma once
// Records the ledger could not take (a server stopped, a disk full, a write lock held too long)
// kept in a local file until the next open that works: the burn happened, so its record must
// not be lost, and its serial's change (burnt, held) must reach the pool.
#include <string>
#include <vector>

#include "ledger/ledger.h"

namespace quenlor::ledger {

// Beside a ledger file: "LEDGER.spool"; for a server: "quenlor-ledger.spool" beside config.ini.
std::string SpoolPath(const std::string& location, const std::string& configPath);

// Appends the records with their pool changes, on the disk when this returns. False (with
// `error` set) when even the spool cannot be written.
bool SpoolRecords(const std::string& spoolPath, const std::vector<RecordChange>& records,
                  std::string& error);

// The spooled records, oldest first.
std::vector<RecordChange> ReadSpool(const std::string& spoolPath);

// Adds every spooled record to the ledger in one transaction and empties the spool; how many.
// Throws LedgerError when the ledger refuses them (the spool is kept).
int ReplaySpool(Ledger& ledger, const std::string& spoolPath);

// As ReplaySpool, for whoever keeps running (a station's rounds, every recorded burn): nothing
// is made or locked when there is no spool or it is empty, so it costs one look at the file.
int ReplayPendingSpool(Ledger& ledger, const std::string& spoolPath);

// The spool's rows ("CHANGE," and a record's CSV line); rows cut short are left out.
std::vector<RecordChange> ParseSpool(const std::string& bytes);

}  // namespace quenlor::ledger
