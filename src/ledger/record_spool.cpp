/*
 * Turns refused ledger records into lines of a local CSV file and back again. Each line is the
 * name of a pool change followed by the record's own CSV fields. Appending and replaying both hold
 * the file's exclusive lock from the read to the write, so a replay cannot empty the file over
 * lines another process is adding. A replay truncates only after the ledger has taken the records,
 * so a ledger that throws leaves the file as it was.
 */
#include "ledger/record_spool.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "ledger/journal/journal_pool.h"
#include "ledger/ledger_text.h"
#include "report/report_fields.h"
#include "settings/locked_file.h"

namespace quenlor::ledger {

namespace {

// Indexed by the numeric value of PoolChange, both when writing and when parsing, so the order
// must follow the enum. The words are stored in spool files, and a renamed one would make its
// older rows be skipped.
constexpr std::array<const char*, 4> kChangeNames = {"none", "burnt", "release", "hold"};
// Written by versions that freed a sent serial when its read-back found nothing of it: such a
// serial is held now, as every one that was sent.
constexpr const char* kOldFreeSent = "free-sent";
constexpr const char* kSpoolFile = "quenlor-ledger.spool";

}  // namespace

std::string SpoolPath(const std::string& location, const std::string& configPath) {
    if (!IsServerLocation(location)) {
        return location + ".spool";
    }
    // With "conf/config.ini" this gives "conf/quenlor-ledger.spool"; a bare "config.ini" has no
    // slash and gives the file name alone.
    const auto slash = configPath.find_last_of("/\\");
    return (slash == std::string::npos ? std::string{} : configPath.substr(0, slash + 1)) +
           kSpoolFile;
}

bool SpoolRecords(const std::string& spoolPath, const std::vector<RecordChange>& records,
                  std::string& error) {
    std::string lines;
    for (const RecordChange& each : records) {
        lines += std::string(kChangeNames[static_cast<std::size_t>(each.Change)]) + "," +
                 FormatRecordCsvLine(each.Record);
    }
    LockedFile file(spoolPath, LockedFile::Mode::Exclusive);
    std::string before;
    // The old bytes are read first because CutLineEnding decides from them what must stand before
    // the new lines.
    if (!file.Locked() || !file.ReadAll(before) || !file.Append(CutLineEnding(before) + lines)) {
        error = file.Failure();
        return false;
    }
    return true;
}

std::vector<RecordChange> ReadSpool(const std::string& spoolPath) {
    LockedFile file(spoolPath, LockedFile::Mode::Shared);
    std::string bytes;
    if (!file.Locked() || !file.ReadAll(bytes)) {
        return {};
    }
    return ParseSpool(bytes);
}

int ReplaySpool(Ledger& ledger, const std::string& spoolPath) {
    LockedFile file(spoolPath, LockedFile::Mode::Exclusive);
    std::string bytes;
    if (!file.Locked() || !file.ReadAll(bytes) || bytes.empty()) {
        return 0;
    }
    const std::vector<RecordChange> records = ParseSpool(bytes);
    if (!records.empty()) {
        ledger.AddRecords(records);
    }
    if (!file.Truncate()) {
        throw LedgerError(file.Failure());
    }
    return static_cast<int>(records.size());
}

int ReplayPendingSpool(Ledger& ledger, const std::string& spoolPath) {
    std::error_code error;
    // A file that does not exist sets `error`, so it counts as nothing to do, like an empty one.
    if (spoolPath.empty() || std::filesystem::file_size(spoolPath, error) == 0 || error) {
        return 0;
    }
    return ReplaySpool(ledger, spoolPath);
}

std::vector<RecordChange> ParseSpool(const std::string& bytes) {
    std::vector<RecordChange> records;
    for (std::vector<std::string> row : ParseCsvRows(bytes)) {
        if (row.empty()) {
            continue;
        }
        const std::string change = row.front();
        row.erase(row.begin());
        std::optional<LedgerRecord> record = RecordFromRow(row);
        std::size_t kind = 0;
        // An unknown name runs to kChangeNames.size(), which the check below takes as a row to
        // skip; "hold" stops at 3.
        while (kind < kChangeNames.size() && change != kChangeNames[kind]) {
            ++kind;
        }
        if (change == kOldFreeSent) {
            kind = static_cast<std::size_t>(PoolChange::Hold);
        }
        if (!record || kind == kChangeNames.size()) {
            continue;
        }
        records.push_back({std::move(*record), static_cast<PoolChange>(kind)});
    }
    return records;
}

}  // namespace quenlor::ledger
