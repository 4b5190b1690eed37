#pragma once
// The ledger's texts: the serial list an import reads, the locations and bench name taken from
// the command line and config.ini, and the records as a table, CSV (also the Windows journal's
// format) and JSON. Pure, except where a function names a file it reads.
#include <optional>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "ledger/ledger_lookup.h"
#include "report/report_fields.h"

namespace quenlor::ledger {

inline constexpr const char* kDefaultLedgerFile = "quenlor-ledger.db";
// Where the Windows build keeps its journal when no location is given, beside config.ini.
inline constexpr const char* kDefaultJournalFile = "quenlor-ledger.csv";
// This build's default: the SQLite file, or on Windows the journal.
#ifdef _WIN32
inline constexpr const char* kPlatformLedgerFile = kDefaultJournalFile;
#else
inline constexpr const char* kPlatformLedgerFile = kDefaultLedgerFile;
#endif
inline constexpr const char* kLedgerKey = "Ledger";
inline constexpr const char* kBenchNameKey = "BenchName";
// What every program says when the pool has no free serial left.
inline constexpr const char* kMsgPoolEmpty = "串号已用完";

// A serial list for the pool: one serial a line, blank lines skipped; a byte-order mark and
// blanks around a serial are dropped; valid serials upper-cased in file order; the 1-based
// numbers of the other lines.
struct PoolList {
    std::vector<std::string> Serials;
    std::vector<int> InvalidLines;
};
PoolList ParsePoolList(const std::string& bytes);

// postgresql:// or postgres:// (libpq's URI form), or libpq's keyword/value form ("host=db
// dbname=quenlor", "service=quenlor"): a server, never a file.
bool IsServerLocation(const std::string& location);
// The keyword/value form alone.
bool IsKeywordLocation(const std::string& location);

// What opening a ledger file that does not exist says, unless the caller may create it.
inline constexpr const char* kMsgNoLedger = "烧写记录不存在";
// A server's ledger whose tables do not exist yet, opened by a login that may not make them.
inline constexpr const char* kMsgNotCreated = "烧写记录尚未建立: 请管理员用 quenlor_owner 首次打开";
inline constexpr const char* kMsgNoLedgerHint = "(用 pool import 或 --create 新建)";

// --ledger's value, else config.ini's Ledger key (section Quenlor), else the default file
// beside config.ini.
std::string ResolveLocation(const std::string& fromCommandLine, const std::string& configPath);
// The default file beside config.ini.
std::string DefaultLocation(const std::string& configPath);

// config.ini's BenchName, else this computer's host name.
std::string BenchName(const std::string& configPath);

inline constexpr const char* kOperatorKey = "Operator";
// config.ini's Operator, else the login name: who a record and a pool event are by.
std::string OperatorName(const std::string& configPath);

// The row a writer puts after a line it found cut short by a crash: its end cannot be told from
// the line itself (the box identity, last of a record, has no fixed length).
inline constexpr const char* kCutShortRow = "cut-short";

// The records' columns, in the order of the CSV header and the JSON keys.
inline constexpr const char* kRecordCsvHeader =
    "time,bench,address,port,model,recipe,serial,mac,outcome,verification,detail,reuse,"
    "operator,previous_serial,previous_mac,box_id";

// UTF-8 byte-order mark, the header, one line per record, "\n" line ends.
std::string FormatRecordsCsv(const std::vector<LedgerRecord>& records);
// The same for a spreadsheet (quenlor-cli ledger --format csv): a cell that would read as a
// formula starts with "'" (SpreadsheetText). The journal keeps the form above, byte for byte.
// Each cell passes `quote`: the formula guard for the command line's CSV; the window's export
// for people keeps identifiers as text too (SpreadsheetIdentifierQuote).
std::string FormatRecordsSpreadsheetCsv(
    const std::vector<LedgerRecord>& records,
    std::string (*quote)(const std::string&) = SpreadsheetCsvQuote);
// One CSV line, without the mark or header, ending in "\n"; each cell passes `quote` (the
// export's guards formulas, the journal's keeps every byte).
std::string FormatRecordCsvLine(const LedgerRecord& record,
                                std::string (*quote)(const std::string&) = CsvQuote);
std::string FormatRecordsJson(const std::vector<LedgerRecord>& records);
// For the operator's eyes: each time in local time with its offset (LocalTimeText).
std::string FormatRecordsTable(const std::vector<LedgerRecord>& records);

// The records of a CSV text as FormatRecordsCsv writes it (mark and header optional). A line
// with the wrong number of fields, as a write cut short leaves, is skipped, and so is a row of
// another kind (the Windows journal's pool rows).
std::vector<LedgerRecord> ParseRecordsCsv(const std::string& text);

// The RFC 4180 rows of a CSV text, a leading byte-order mark dropped; a quoted field may hold
// line breaks. A last line without its line end was cut short while being written and is left
// out; so is a line the next writer found cut short, which it marked with a kCutShortRow row
// after closing it (CutLineEnding), and the mark itself.
std::vector<std::vector<std::string>> ParseCsvRows(const std::string& text);
// The record a row holds; nothing for the header or a row of another form.
std::optional<LedgerRecord> RecordFromRow(const std::vector<std::string>& row);

// The text a reuse question shows: "串号 S 已于 TIME 烧写到 ADDRESS (BENCH)。仍要烧写?"
std::string ReuseQuestion(const LedgerRecord& earlier, const TimeText& timeText = LocalTimeText);

}  // namespace quenlor::ledger
