// The ledger's pure texts: the pool's list reader, the record formats (the CSV is also the
// Windows journal, so it must read back), --since, the record built from a burn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "burn/serial_rules.h"
#include "burn/write_command.h"
#include "ledger/burn_record.h"
#include "ledger/journal/journal_pool.h"
#include "ledger/ledger_text.h"
#include "ledger/record_spool.h"
#include "sample_record.h"

namespace quenlor::ledger {
namespace {

constexpr const char* kSerial = "0123456789abcdef0123456789ABCDEF";

TEST(PoolList, KeepsValidSerialsUpperCasedAndNumbersTheOtherLines) {
    const PoolList list = ParsePoolList(
        "\xEF\xBB\xBF"
        "0123456789abcdef0123456789abcdef\r\n"
        "\n"
        "  FEDCBA9876543210FEDCBA9876543210 \t\n"
        "0123456789abcdef0123456789abcde\n"    // 31 digits
        "0123456789abcdef0123456789abcdeg\n"   // not hex
        "0123456789ab cdef0123456789abcdef\n"  // blank inside
        "0123456789abcdef0123456789abcdef");   // again, last line without its end
    EXPECT_EQ(list.Serials, (std::vector<std::string>{"0123456789ABCDEF0123456789ABCDEF",
                                                      "FEDCBA9876543210FEDCBA9876543210",
                                                      "0123456789ABCDEF0123456789ABCDEF"}));
    EXPECT_EQ(list.InvalidLines, (std::vector<int>{4, 5, 6}));
}

LedgerRecord Tricky() {
    LedgerRecord r = SampleRecord(kSerial, kOutcomeFailed, "2026-12-15T09:22:44Z");
    r.Verification = "off";
    r.Detail = "adb: device offline\r\nsecond line, with comma";
    r.Reuse = true;
    r.Operator = "张三";
    r.PreviousSerial = "FEDCBA9876543210FEDCBA9876543210";
    r.PreviousMac = "FE:DC:BA:98:76:54";
    r.BoxId = "15010038474e443352a1b2c3d4e5f601";
    return r;
}

TEST(RecordText, CsvHasMarkAndHeaderAndReadsBackFieldForField) {
    LedgerRecord plain = Tricky();
    plain.Detail.clear();
    plain.Bench = "bench";
    plain.Reuse = false;
    plain.Operator.clear();
    plain.PreviousSerial.clear();
    plain.PreviousMac.clear();
    plain.BoxId.clear();
    const std::string csv = FormatRecordsCsv({Tricky(), plain});
    EXPECT_EQ(csv.rfind(std::string("\xEF\xBB\xBF") + kRecordCsvHeader + "\n", 0), 0u);
    EXPECT_NE(csv.find("\n2026-12-15T09:22:44Z,bench,127.0.0.5,5555,EC6108V9,4,"
                       "0123456789abcdef0123456789ABCDEF,45:67:89:ab:cd:ef,failed,off,,no,,,,\n"),
              std::string::npos)
        << csv;
    EXPECT_EQ(ParseRecordsCsv(csv), (std::vector<LedgerRecord>{Tricky(), plain}));
    // A write cut short leaves a last line without its end: not a record, and no harm.
    const std::string torn = csv + FormatRecordCsvLine(plain).substr(0, 30);
    EXPECT_EQ(ParseRecordsCsv(torn).size(), 2u);
    // Cut inside its last field, the box identity, whose end cannot be told: the next writer's
    // mark passes over it, and over the mark; the record after it reads.
    const std::string line = FormatRecordCsvLine(Tricky());
    const std::string cut = csv + line.substr(0, line.size() - 5);
    EXPECT_EQ(ParseRecordsCsv(cut + CutLineEnding(cut) + FormatRecordCsvLine(plain)),
              (std::vector<LedgerRecord>{Tricky(), plain, plain}));
    // A journal of the first version holds twelve fields a record, of the second fifteen: read
    // as they were; the second's cut inside its last field, the previous MAC, is no record.
    const std::string first =
        "2026-12-15T09:22:44Z,bench,127.0.0.5,5555,EC6108V9,4,"
        "0123456789abcdef0123456789ABCDEF,45:67:89:ab:cd:ef,failed,off,,no";
    LedgerRecord second = plain;
    second.PreviousMac = "FE:DC:BA:98:76:54";
    EXPECT_EQ(ParseRecordsCsv(first + "\n" + first + ",,,FE:DC:BA:98:76:54\n" + first +
                              ",,,FE:DC:BA:98\n"),
              (std::vector<LedgerRecord>{plain, second}));
}

// The spool keeps a record the ledger refused with its pool change, for the next open: a spool
// of an earlier version that freed a sent serial when the read-back found nothing of it holds
// that serial now, as every one that was sent; a line cut short is no record.
TEST(Spool, EachRecordComesBackWithItsChange) {
    const LedgerRecord held = Tricky();
    LedgerRecord burnt = Tricky();
    burnt.Outcome = kOutcomeSucceeded;
    const std::string line = FormatRecordCsvLine(held);
    const std::string cut = "release," + line.substr(0, 40);
    const std::string bytes = "hold," + line + "burnt," + FormatRecordCsvLine(burnt) +
                              "free-sent," + line + cut + CutLineEnding(cut) + "none," + line;
    const std::vector<RecordChange> back = ParseSpool(bytes);
    ASSERT_EQ(back.size(), 4u);
    const PoolChange changes[] = {PoolChange::Hold, PoolChange::MarkBurnt, PoolChange::Hold,
                                  PoolChange::None};
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].Record, i == 1 ? burnt : held) << i;
        EXPECT_EQ(back[i].Change, changes[i]) << i;
    }
}

TEST(RecordText, JsonHasTheListedKeysAndTypes) {
    const std::string json = FormatRecordsJson({Tricky()});
    EXPECT_EQ(json,
              "[\n  {\"time\": \"2026-12-15T09:22:44Z\", \"bench\": \"台架, \\\"一\\\"\", "
              "\"address\": \"127.0.0.5\", \"port\": 5555, \"model\": \"EC6108V9\", "
              "\"recipe\": 4, \"serial\": \"0123456789abcdef0123456789ABCDEF\", "
              "\"mac\": \"45:67:89:ab:cd:ef\", \"outcome\": \"failed\", \"verification\": "
              "\"off\", \"detail\": \"adb: device offline\\r\\nsecond line, with comma\", "
              "\"reuse\": true, \"operator\": \"张三\", \"previous_serial\": "
              "\"FEDCBA9876543210FEDCBA9876543210\", \"previous_mac\": \"FE:DC:BA:98:76:54\", "
              "\"box_id\": \"15010038474e443352a1b2c3d4e5f601\"}\n]\n");
    EXPECT_EQ(FormatRecordsJson({}), "[]\n");
}

TEST(RecordText, TableKeepsEachRecordOnOneLine) {
    const std::string table = FormatRecordsTable({Tricky()});
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2);
    EXPECT_NE(table.find("adb: device offline\\r\\nsecond line"), std::string::npos);
}

TEST(SinceDate, TakesADayOrATimeOfIt) {
    for (const char* good :
         {"2026-12-15", "2026-12-15T09:22", "2026-12-15T09:22:44", "2026-12-15T09:22:44Z",
          "2028-02-29", "2000-02-29T23:59:59Z", "2026-01-31T00:00"}) {
        EXPECT_TRUE(IsSinceDate(good)) << good;
    }
    for (const char* bad :
         {"", "2026-1-15", "15.12.2026", "2026-12-15 09:22", "2026-12-15T", "2026-12-15Z",
          "2026-12-15T09:22:44+08:00", "yesterday",
          // the pattern right, the calendar or the clock wrong
          "2026-13-45", "2026-00-10", "2026-12-00", "2026-04-31", "2026-02-29", "1900-02-29",
          "2026-12-15T24:00", "2026-12-15T09:60", "2026-12-15T09:22:60Z"}) {
        EXPECT_FALSE(IsSinceDate(bad)) << bad;
    }
}

TEST(UtcTime, IsIsoWithZ) {
    EXPECT_EQ(FormatUtcTime(std::chrono::system_clock::time_point{}), "1970-01-01T00:00:00Z");
    EXPECT_EQ(FormatUtcTime(std::chrono::sys_days{std::chrono::year{2026} / 2 / 28} +
                            std::chrono::hours{23} + std::chrono::minutes{59} +
                            std::chrono::seconds{59} + std::chrono::milliseconds{999}),
              "2026-02-28T23:59:59Z");
}

TEST(BurnRecord, TakesModelRecipePortAndMacFromTheRequest) {
    WriteRequest request;
    request.SerialText = kSerial;
    request.Address = "127.0.0.5";
    request.ModelIndex = 12;  // EC6108V9, recipe 4
    WriteResult result;
    result.Outcome = WriteOutcome::Succeeded;
    result.Check = Verification::Unverifiable;
    result.Detail = "no read path";
    const LedgerRecord r =
        MakeBurnRecord(request, result, "bench-7", std::chrono::system_clock::time_point{}, true);
    EXPECT_EQ(r.Time, "1970-01-01T00:00:00Z");
    EXPECT_EQ(r.Model, "EC6108V9");
    EXPECT_EQ(r.Recipe, 4);
    EXPECT_NE(r.Port, 0);
    EXPECT_EQ(r.Mac, SerialToMac(kSerial));
    EXPECT_EQ(r.Outcome, "succeeded");
    EXPECT_EQ(r.Verification, "unverifiable");
    EXPECT_EQ(r.Detail, "no read path");
    EXPECT_TRUE(r.Reuse);

    request.SerialText = "xyz";
    request.ModelIndex = -1;
    result.Outcome = WriteOutcome::InvalidSerial;
    result.Check = Verification::Off;
    const LedgerRecord invalid =
        MakeBurnRecord(request, result, "b", std::chrono::system_clock::time_point{}, false);
    EXPECT_EQ(invalid.Outcome, "invalid-serial");
    EXPECT_EQ(invalid.Mac, "");
    EXPECT_EQ(invalid.Model, "");
    EXPECT_EQ(invalid.Port, 0);
}

TEST(Location, CommandLineThenConfigThenDefault) {
    const auto folder = std::filesystem::temp_directory_path() / "quenlor-ledger-location";
    std::filesystem::create_directories(folder);
    const std::string config = (folder / "config.ini").string();
    std::filesystem::remove(config);
#ifdef _WIN32
    const std::string defaultFile = kDefaultJournalFile;
#else
    const std::string defaultFile = kDefaultLedgerFile;
#endif
    EXPECT_EQ(ResolveLocation("", "config.ini"), defaultFile);
    EXPECT_EQ(ResolveLocation("", "bench/config.ini"), "bench/" + defaultFile);
    std::ofstream(config) << "[Quenlor]\nLedger = postgresql://db/quenlor\nBenchName=台架七\n";
    EXPECT_EQ(ResolveLocation("", config), "postgresql://db/quenlor");
    EXPECT_EQ(ResolveLocation("other.db", config), "other.db");
    EXPECT_EQ(BenchName(config), "台架七");
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(BenchName(config).empty()) << "the host name";
    EXPECT_TRUE(IsServerLocation("postgres://x"));
    EXPECT_FALSE(IsServerLocation("postgresql.db"));
}

#ifndef _WIN32
// A service or a cron job may run without USER, LOGNAME or USERNAME: the account still names
// the operator.
TEST(LedgerLocation, TheOperatorIsTheAccountWhenNoVariableNamesIt) {
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"USER", "LOGNAME", "USERNAME"}) {
        if (const char* value = std::getenv(name)) {
            saved.emplace_back(name, value);
        }
        ::unsetenv(name);
    }
    EXPECT_FALSE(OperatorName("no-such-folder/config.ini").empty());
    ::setenv("USER", "操作员", 1);
    EXPECT_EQ(OperatorName("no-such-folder/config.ini"), "操作员");
    ::unsetenv("USER");
    for (const auto& [name, value] : saved) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
}
#endif

TEST(ReuseQuestion, NamesTimeAddressAndBench) {
    const auto shown = [](const std::string& utc) { return "<" + utc + ">"; };
    EXPECT_EQ(ReuseQuestion(Tricky(), shown), std::string("串号 ") + kSerial +
                                                  " 已于 <2026-12-15T09:22:44Z> 烧写到 127.0.0.5 "
                                                  "(台架, \"一\")。仍要烧写?");
}

}  // namespace
}  // namespace quenlor::ledger
