// The ledger's account of one serial, as the read verb shows it.
#include "ledger/ledger_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "ledger/journal/journal_ledger.h"
#include "sample_record.h"

namespace quenlor::ledger {
namespace {

TEST(LedgerLookup, LatestRecordOfASerialWhateverItsOutcome) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("quenlor-lookup-" + std::to_string(std::time(nullptr)) +
                                        "-" + std::to_string(std::rand()) + ".csv");
    {
        auto ledger = OpenJournalLedger(file.string(), {});
        const std::string a = "0123456789ABCDEF0123456789ABCDEF";
        ledger->AddRecord(SampleRecord(a, kOutcomeSucceeded, "2026-12-15T09:00:00Z"));
        ledger->AddRecord(SampleRecord("FEDCBA9876543210FEDCBA9876543210", kOutcomeFailed,
                                       "2026-12-15T09:30:00Z"));
        ledger->AddRecord(SampleRecord(a, kOutcomeFailed, "2026-12-15T10:00:00Z"));

        const auto latest = LatestRecordOf(*ledger, "0123456789abcdef0123456789abcdef");
        ASSERT_TRUE(latest);
        EXPECT_EQ(latest->Time, "2026-12-15T10:00:00Z");
        EXPECT_EQ(latest->Outcome, kOutcomeFailed);
        EXPECT_FALSE(LatestRecordOf(*ledger, "00000000000000000000000000000000"));
        EXPECT_FALSE(LatestRecordOf(*ledger, ""));
    }
    std::filesystem::remove(file);
}

TEST(LedgerLookup, TimesInLocalTimeWithTheirOffset) {
#ifndef _WIN32
    const char* saved = std::getenv("TZ");
    const std::string before = saved == nullptr ? "" : saved;
    ::setenv("TZ", "CST-8", 1);
    ::tzset();
    EXPECT_EQ(LocalTimeText("2026-12-15T09:22:44Z"), "2026-12-15 17:22:44 +0800");
    EXPECT_EQ(LocalTimeText("2026-12-31T20:00:00Z"), "2027-01-01 04:00:00 +0800");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(LocalTimeText("2026-12-15T09:22:44Z"), "2026-12-15 09:22:44 +0000");
    if (saved == nullptr) {
        ::unsetenv("TZ");
    } else {
        ::setenv("TZ", before.c_str(), 1);
    }
    ::tzset();
#endif
    for (const char* other : {"", "yesterday", "2026-12-15T09:22:44", "2026-12-15T09:22:44Zx"}) {
        EXPECT_EQ(LocalTimeText(other), other);
    }
}

}  // namespace
}  // namespace quenlor::ledger
