// A window left idle after the ledger refused a record brings the spool in by itself, under
// the lock every other call on the ledger takes; closing does not wait out the interval.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ledger/record_spool.h"
#include "ledger/spool_keeper.h"
#include "sample_record.h"
#include "temp_folder.h"

namespace quenlor::ledger {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSpooled = "0123456789ABCDEF0123446789ABCD06";

TEST(SpoolKeeper, BringsTheSpoolInWhileTheProgramIdlesAndStopsAtOnce) {
    test::TempFolder folder;
    const std::string spool = (folder.Path() / "ledger.db.spool").string();
    const auto book = OpenLedger((folder.Path() / "ledger.db").string());
    book->ImportSerials({kSpooled});
    LockedLedger locked(*book);
    std::string error;
    ASSERT_TRUE(SpoolRecords(spool,
                             {{SampleRecord(kSpooled, kOutcomeSucceeded, "2026-12-18T01:00:00Z"),
                               PoolChange::MarkBurnt}},
                             error))
        << error;
    {
        const SpoolKeeper keeper(locked, spool, 20ms);
        bool in = false;
        for (int wait = 0; wait < 500 && !in; ++wait) {
            std::this_thread::sleep_for(10ms);
            in = locked.RecordsSince("").size() == 1;
        }
        EXPECT_TRUE(in);
    }
    EXPECT_EQ(book->Counts().Burnt, 1);
    EXPECT_EQ(std::filesystem::file_size(spool), 0u);
    // An hour between looks: the destructor must not wait for the next.
    const SpoolKeeper idle(locked, spool, 1h);
}

}  // namespace
}  // namespace quenlor::ledger
