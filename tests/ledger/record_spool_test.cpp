// Records spooled while the ledger refused them go in with the next record it takes: a program
// that keeps running (a window, a station, a batch) settles their serials' rows itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "ledger/record_path.h"
#include "ledger/record_spool.h"
#include "sample_record.h"

namespace quenlor::ledger {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEarlier = "0123456789ABCDEF0123446789ABCD02";
constexpr const char* kLater = "0123456789ABCDEF0123446789ABCD04";

TEST(RecordSpool, TheNextRecordTakenBringsTheSpooledOnesInAndEmptiesTheSpool) {
    const fs::path folder =
        fs::temp_directory_path() /
        ("quenlor-spool-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder);
    const std::string spool = (folder / "ledger.db.spool").string();
    {
        const auto book = OpenLedger((folder / "ledger.db").string());
        book->ImportSerials({kEarlier, kLater});
        // No spool yet: nothing is made beside the ledger.
        EXPECT_EQ(ReplayPendingSpool(*book, spool), 0);
        EXPECT_FALSE(fs::exists(spool));

        std::string error;
        ASSERT_TRUE(
            SpoolRecords(spool,
                         {{SampleRecord(kEarlier, kOutcomeSucceeded, "2026-12-18T01:00:00Z"),
                           PoolChange::MarkBurnt}},
                         error))
            << error;
        const RecordResult later =
            RecordOrSpool(book.get(),
                          {{SampleRecord(kLater, kOutcomeSucceeded, "2026-12-18T01:05:00Z"),
                            PoolChange::MarkBurnt}},
                          spool);
        EXPECT_TRUE(later.Recorded);
        EXPECT_EQ(book->RecordsSince("").size(), 2u);
        EXPECT_EQ(book->Counts().Burnt, 2);
        EXPECT_EQ(fs::file_size(spool), 0u);
        EXPECT_EQ(ReplayPendingSpool(*book, spool), 0);  // nothing twice
        EXPECT_EQ(book->RecordsSince("").size(), 2u);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace quenlor::ledger
