/*
 * Turns the ledger's settings, serial lists and records from text into values and back. Settings
 * fall through from the command line to the configuration files to a default. Records leave as
 * cells from RecordValues, which the CSV, JSON and table writers share; they come back through
 * ParseCsvRows, which splits the text and drops rows cut short, and RecordFromRow, which judges
 * each row by column position. The two directions therefore depend on one column order. PoolKey
 * gives serials the single spelling by which they are stored in a list and compared.
 */
#include "ledger/ledger_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "burn/serial_rules.h"
#include "ledger/host_name.h"
#include "ledger/record_fields.h"
#include "report/report_fields.h"
#include "settings/private_profile.h"
#include "settings/profile_encoding.h"
#include "settings/profile_file.h"
#include "settings/settings.h"

namespace quenlor::ledger {

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// Once a first non-blank is found, a last one exists too, so the length below cannot come from
// npos.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// compare() clamps to the text's length, so a text shorter than the prefix is simply unequal and
// needs no check of its own.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::optional<std::string> FileValue(const std::string& path, const char* key) {
    const FileBytes file = ReadWholeFile(path, kSettingsFileLimit);
    if (file.Status != FileBytes::State::Read) {
        return std::nullopt;
    }
    return FindProfileValue(DecodeProfileText(file.Bytes).Text, kSettingsSection, key);
}

// The working directory's config.ini, else the administrator's defaults (the shared ledger's
// location for every user of a bench computer).
std::string ConfigValue(const std::string& configPath, const char* key) {
    // A value found here ends the search even when it is empty. The callers take an empty value as
    // not configured and go on to their own default, not to the administrator's file.
    if (auto value = FileValue(configPath, key)) {
        return *value;
    }
    return FileValue(SystemConfigPath(), key).value_or("");
}

// A journal line cut short inside its last field must not pass for a record: that field is
// a whole MAC or empty.
bool WholeLastField(const std::string& mac) {
    // Records without a MAC leave the field empty, so empty has to pass.
    if (mac.empty()) {
        return true;
    }
    // Six pairs and five colons make 17 characters, with colons at 2, 5, 8, 11 and 14. A MAC that
    // lost its last digit has 16 and is refused. The digits themselves are not checked.
    if (mac.size() != 17) {
        return false;
    }
    for (std::size_t i = 2; i < 17; i += 3) {
        if (mac[i] != ':') {
            return false;
        }
    }
    return true;
}

// A box identity as the ledger keeps it: lower-case hex. (A line cut inside it is told by the
// kCutShortRow after it.)
bool BoxIdText(const std::string& boxId) {
    // An empty identity passes, as all_of is true for no characters.
    return std::all_of(boxId.begin(), boxId.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::vector<std::string> InIdOrder(std::vector<std::pair<long long, std::string>> rows) {
    // Pairs compare by id first; the text decides only between equal ids.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> serials;
    serials.reserve(rows.size());
    for (auto& row : rows) {
        serials.push_back(std::move(row.second));
    }
    return serials;
}

std::string PoolKey(const std::string& serial) {
    std::string key = serial;
    for (char& c : key) {
        // toupper is undefined for negative values other than EOF, which a plain char above 0x7F
        // can be; hence the cast to unsigned char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

long long UnixSeconds(const Clock& clock) {
    // An empty Clock means the system's time; a caller passes one to fix the moment.
    const auto now = clock ? clock() : std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
}

std::string FormatUtcTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // floor rounds to the earlier second and day, before 1970 too, where a cast would round
    // towards zero. That keeps seconds - day between 0 and 86399, so the time of day is never
    // negative.
    const auto seconds = floor<std::chrono::seconds>(time);
    const auto day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss clock{seconds - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

bool IsSinceDate(const std::string& text) {
    // Digits where the pattern has 'd', the character itself elsewhere; any prefix that ends
    // after the day, the minutes, the seconds or the 'Z'.
    static const std::string pattern = "dddd-dd-ddTdd:dd:ddZ";
    // These lengths end after the day (10), the minutes (16), the seconds (19) and the 'Z' (20).
    // They also keep the index into pattern within its 20 characters.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19 && text.size() != 20) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) {
            return false;
        }
    }
    // The pattern alone let 2026-13-45 through, which no record is at or after.
    const auto number = [&text](std::size_t at, std::size_t digits) {
        // A part the text does not reach counts as 0, so a bare date passes the time check at the
        // end. The pattern loop has already proved the digits, so stoi cannot throw here.
        return at + digits > text.size() ? 0 : std::stoi(text.substr(at, digits));
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kDays. February 2024 allows 28 + 1 = 29 days; 2100
    // divides by 100 but not by 400, so its February ends at 28.
    if (month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) {
        return false;
    }
    // Seconds stop at 59: a leap second written as 60 is refused.
    return number(11, 2) <= 23 && number(14, 2) <= 59 && number(17, 2) <= 59;
}

PoolList ParsePoolList(const std::string& bytes) {
    PoolList list;
    std::size_t start = StartsWith(bytes, kByteOrderMark) ? 3 : 0;
    int number = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        // Blank lines are counted before they are skipped, so a reported number is the line's
        // place in the file: a bad serial after one blank line is reported as 2.
        ++number;
        const std::string line = Trimmed(bytes.substr(start, end - start));
        // After a last line without a line end this passes the size and ends the loop; that line
        // is still taken, unlike in ParseCsvRows.
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        if (line.size() == kSerialLength && IsHexSerial(line)) {
            // Duplicates are kept, in file order; the list does not judge them.
            list.Serials.push_back(PoolKey(line));
        } else {
            list.InvalidLines.push_back(number);
        }
    }
    return list;
}

bool IsServerLocation(const std::string& location) {
    return StartsWith(location, "postgresql://") || StartsWith(location, "postgres://") ||
           IsKeywordLocation(location);
}

bool IsKeywordLocation(const std::string& location) {
    // libpq's keyword/value form starts with one of its keywords and "=": such a text is a
    // server's address (with a password, often), never a file to create.
    static const char* const kKeywords[] = {"host",
                                            "hostaddr",
                                            "port",
                                            "dbname",
                                            "user",
                                            "password",
                                            "passfile",
                                            "service",
                                            "sslmode",
                                            "sslrootcert",
                                            "sslcert",
                                            "sslkey",
                                            "connect_timeout",
                                            "application_name",
                                            "options",
                                            "target_session_attrs",
                                            "gssencmode",
                                            "require_auth",
                                            "channel_binding"};
    // Finds the first word and requires "=" as the next non-blank after it. "host = db" gives the
    // key "host" and is a server; "ledger.db" has no "=" and is a file; "my=ledger.db" has one,
    // but "my" is no keyword, so it is a file too.
    const std::size_t start = location.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return false;
    }
    const std::size_t end = location.find_first_of(" \t=", start);
    if (end == std::string::npos || location.find_first_not_of(" \t", end) == std::string::npos ||
        location[location.find_first_not_of(" \t", end)] != '=') {
        return false;
    }
    std::string key = location.substr(start, end - start);
    for (char& c : key) {
        // Letter case is ignored, so "HOST=db" is also kept from being taken for a file name.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                       [&](const char* keyword) { return key == keyword; });
}

std::string ResolveLocation(const std::string& fromCommandLine, const std::string& configPath) {
    // An empty command-line value counts as none given.
    if (!fromCommandLine.empty()) {
        return fromCommandLine;
    }
    const std::string configured = ConfigValue(configPath, kLedgerKey);
    if (!configured.empty()) {
        return configured;
    }
    return DefaultLocation(configPath);
}

std::string DefaultLocation(const std::string& configPath) {
    const auto slash = configPath.find_last_of("/\\");
    // The separator stays with the folder: "bench/config.ini" gives "bench/". A path without one
    // gives an empty folder, and the default file then lies in the working directory.
    const std::string folder = slash == std::string::npos ? "" : configPath.substr(0, slash + 1);
    return folder + kPlatformLedgerFile;
}

std::string BenchName(const std::string& configPath) {
    const std::string configured = ConfigValue(configPath, kBenchNameKey);
    return configured.empty() ? HostName() : configured;
}

std::string OperatorName(const std::string& configPath) {
    const std::string configured = ConfigValue(configPath, kOperatorKey);
    if (!configured.empty()) {
        return configured;
    }
    for (const char* name : {"USER", "LOGNAME", "USERNAME"}) {
        // A variable that is set but empty is passed over like a missing one.
        if (const char* login = std::getenv(name); login != nullptr && *login != '\0') {
            return login;
        }
    }
    // A service or a cron job may have none of these set; the account still has a name.
    return LoginName();
}

std::string FormatRecordCsvLine(const LedgerRecord& record,
                                std::string (*quote)(const std::string&)) {
    std::string line;
    for (const std::string& cell : RecordValues(record)) {
        // Each cell brings its own comma, and the last comma then becomes the line end. This
        // relies on RecordValues giving at least one cell, since back() needs a non-empty line.
        line += quote(cell) + ',';
    }
    line.back() = '\n';
    return line;
}

std::string FormatRecordsCsv(const std::vector<LedgerRecord>& records) {
    std::string out = std::string(kByteOrderMark) + kRecordCsvHeader + "\n";
    for (const LedgerRecord& record : records) {
        out += FormatRecordCsvLine(record);
    }
    return out;
}

std::string FormatRecordsSpreadsheetCsv(const std::vector<LedgerRecord>& records,
                                        std::string (*quote)(const std::string&)) {
    std::string out = std::string(kByteOrderMark) + kRecordCsvHeader + "\n";
    for (const LedgerRecord& record : records) {
        out += FormatRecordCsvLine(record, quote);
    }
    return out;
}

std::string FormatRecordsJson(const std::vector<LedgerRecord>& records) {
    std::string out = "[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The separator goes before each record but the first, so no comma trails the last one. No
        // records at all give "[]" and a line end.
        out += i == 0 ? "\n  {" : ",\n  {";
        const std::vector<std::string> values = RecordValues(records[i]);
        for (std::size_t f = 0; f < values.size(); ++f) {
            out += std::string(f == 0 ? "" : ", ") + "\"" + kRecordFieldNames[f] + "\": ";
            // Numbers go out bare and text as a JSON literal. The flag is read from the record's
            // Reuse, not from its cell, so a second flag column would need a case of its own here.
            switch (RecordFieldKind(f)) {
                case FieldKind::Number:
                    out += values[f];
                    break;
                case FieldKind::Flag:
                    out += records[i].Reuse ? "true" : "false";
                    break;
                case FieldKind::Text:
                    out += JsonStringLiteral(values[f]);
                    break;
            }
        }
        out += "}";
    }
    return out + (records.empty() ? "]\n" : "\n]\n");
}

std::string FormatRecordsTable(const std::vector<LedgerRecord>& records) {
    std::vector<std::vector<std::string>> lines;
    lines.emplace_back(kRecordFieldNames.begin(), kRecordFieldNames.end());
    // The loop copies each record on purpose: Time is rewritten for display, and the caller's
    // records must keep UTC.
    for (LedgerRecord record : records) {
        record.Time = LocalTimeText(record.Time);
        lines.emplace_back();
        for (const std::string& cell : RecordValues(record)) {
            lines.back().push_back(EscapeForTerminal(cell));
        }
    }
    return FormatColumns(lines);
}

std::vector<std::vector<std::string>> ParseCsvRows(const std::string& text) {
    const std::size_t start = StartsWith(text, kByteOrderMark) ? 3 : 0;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes, commas and line ends are ordinary characters, so only a quote needs a
        // decision.
        if (quoted) {
            // A doubled quote stands for one, and both characters are consumed: "a""b" within
            // quotes reads as a"b. This must be tested before the single quote, which would close
            // the field at the first of the pair.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            // A moved-from string holds an unspecified value; clear() makes it empty for the next
            // field.
            field.clear();
        } else if (c == '\n') {
            // Accepts "\r\n" line ends too: the '\r' has already been added to the field by the
            // time '\n' arrives.
            if (!field.empty() && field.back() == '\r') {
                field.pop_back();
            }
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
            field.clear();
            row.clear();
        } else {
            field += c;
        }
    }
    // A last line without its line end was cut short while being written: it is not a record.
    std::vector<std::vector<std::string>> kept;
    // Rows are copied over in order, and a mark takes back the row kept just before it: A, half of
    // B, mark, C leaves A and C. A mark with nothing before it removes only itself.
    for (auto& each : rows) {
        if (each.size() == 1 && each[0] == kCutShortRow) {
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(std::move(each));
    }
    return kept;
}

std::optional<LedgerRecord> RecordFromRow(const std::vector<std::string>& row) {
    // The last field is checked too: a line cut short within it must not pass for a record.
    const std::size_t n = row.size();
    // The order of the tests matters: the field count is settled before any column is indexed, and
    // columns 14 (previous_mac) and 15 (box_id) are read only for the forms long enough to have
    // them. "time" in the first column is the header, and anything but yes or no in column 11
    // (reuse) is a row of another kind.
    if ((n != kFirstVersionFields && n != kSecondVersionFields && n != kRecordFieldNames.size()) ||
        row[0] == "time" || (row[11] != "yes" && row[11] != "no") ||
        (n > kFirstVersionFields && !WholeLastField(row[14])) ||
        (n == kRecordFieldNames.size() && !BoxIdText(row[15]))) {
        return std::nullopt;
    }
    return RecordFromValues(row);
}

std::vector<LedgerRecord> ParseRecordsCsv(const std::string& text) {
    std::vector<LedgerRecord> records;
    for (const auto& row : ParseCsvRows(text)) {
        // Rows that hold no record are dropped without a report, so the result may be shorter than
        // the file.
        if (auto record = RecordFromRow(row)) {
            records.push_back(std::move(*record));
        }
    }
    return records;
}

// timeText must hold a function, as calling an empty std::function throws std::bad_function_call.
std::string ReuseQuestion(const LedgerRecord& earlier, const TimeText& timeText) {
    return "串号 " + earlier.Serial + " 已于 " + timeText(earlier.Time) + " 烧写到 " +
           earlier.Address + " (" + earlier.Bench + ")。仍要烧写?";
}

}  // namespace quenlor::ledger
