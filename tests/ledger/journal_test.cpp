// The journal backend's own rules (the cases every backend shares are in ledger_store_test):
// its pool rows and their replay, what a crash's cut line does to the next append, and
// journals written before the pool existed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ledger/journal/journal_ledger.h"
#include "ledger/journal/journal_pool.h"
#include "ledger/ledger_text.h"
#include "ledger/pool_rules.h"
#include "sample_record.h"
#include "temp_folder.h"

namespace quenlor::ledger {
namespace {

using namespace std::chrono_literals;

constexpr const char* kA = "00112233445566778899AABBCCDDEEFF";
constexpr const char* kB = "0123456789ABCDEF0123446789ABCDEF";

std::chrono::sys_seconds At(const char* text) {
    return *ParseUtcTime(text);
}

TEST(JournalPoolRows, ReadBackAndStayOutOfTheRecords) {
    const std::vector<PoolEvent> events = {
        {PoolEventKind::Imported, kA, "", At("2026-12-01T08:00:00Z")},
        {PoolEventKind::Reserved, kA, "台架, \"一\"", At("2026-12-01T08:00:01Z")},
        {PoolEventKind::Released, kA, "", At("2026-12-01T08:10:01Z")},
        {PoolEventKind::Burnt, kA, "", At("2026-12-31T23:59:59Z")},
    };
    const LedgerRecord record = SampleRecord(kA, kOutcomeSucceeded, "2026-12-01T08:05:00Z");
    std::string journal = FormatRecordsCsv({});
    for (const PoolEvent& event : events) {
        journal += FormatPoolEventLine(event);
        if (event.Kind == PoolEventKind::Reserved) {
            journal += FormatRecordCsvLine(record);
        }
    }
    EXPECT_EQ(ParsePoolEvents(journal), events);
    // What the records' reader (also that of builds without the pool) makes of it.
    EXPECT_EQ(ParseRecordsCsv(journal), std::vector<LedgerRecord>{record});

    // Rows that are no event: cut within the time, a bad serial, an unknown event, a row cut
    // before its last field, a time that is no date.
    for (const char* row :
         {"pool,reserved,00112233445566778899AABBCCDDEEFF,b,2026-12-01T08:0\n",
          "pool,reserved,00112233,b,2026-12-01T08:00:00Z\n",
          "pool,taken,00112233445566778899AABBCCDDEEFF,b,2026-12-01T08:00:00Z\n",
          "pool,reserved,00112233445566778899AABBCCDDEEFF,b\n",
          "pool,burnt,00112233445566778899AABBCCDDEEFF,,2026-02-30T08:00:00Z\n"}) {
        EXPECT_TRUE(ParsePoolEvents(row).empty()) << row;
    }
}

// This version's rows carry the serial's row whole, as the pool's rules left it: read back
// field for field, also texts that need quoting; a row cut anywhere is no row.
TEST(JournalPoolRows, AStepRowReadsBackWholeAndNotWhenCut) {
    PoolRow held;
    held.Entry = PoolEntry{kA,
                           PoolState::Held,
                           "台架, \"一\"",
                           "张三",
                           BoxRef{"127.0.0.5", 5555, "EC6108V9", "15010038474e4433"},
                           "2026-12-01T08:00:00Z",
                           "第 2 行,\n写入失败"};
    held.Claim = "c0ffee";
    held.ClaimedAt = 1'800'000'000;
    const PoolEvent event = SteppedEvent(
        StepResult{held, {"2026-12-01T08:00:00Z", kA, "held", "台架 B", "李四", {}, ""}, 0});
    const std::string line = FormatPoolEventLine(event);
    ASSERT_EQ(ParsePoolEvents(line), std::vector<PoolEvent>{event});
    EXPECT_EQ(event.After, held);
    EXPECT_EQ(event.Bench, "台架 B");
    for (std::size_t cut = 1; cut < line.size() - 1; ++cut) {
        const std::string part = line.substr(0, cut);
        EXPECT_TRUE(ParsePoolEvents(part + CutLineEnding(part)).empty()) << part;
    }
}

TEST(JournalPoolRows, ACutLineIsClosedBeforeTheNextOne) {
    const struct {
        const char* Journal;
        const char* Ending;
    } cases[] = {
        {"", ""},
        {"a,b\n", ""},
        {"a,b", "\ncut-short\n"},
        {"a,\"x, \"\"y\"\"\",c", "\ncut-short\n"},  // quotes doubled inside a closed field
        {"a,\"de", "\"\ncut-short\n"},              // cut inside a quoted field
        {"a,\"line\nbreak", "\"\ncut-short\n"},     // ... after a line break within it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CutLineEnding(c.Journal), c.Ending) << c.Journal;
    }
}

TEST(JournalPoolReplay, FollowsTheRowsInFileOrder) {
    const auto t = At("2026-12-01T08:00:00Z");
    JournalPool pool({{PoolEventKind::Imported, kA, "", t},
                      {PoolEventKind::Imported, kB, "", t},
                      {PoolEventKind::Burnt, "FEDCBA9876543210FEDCBA9876543210", "", t},
                      {PoolEventKind::Reserved, kA, "b", t},
                      {PoolEventKind::Reserved, kA, "b", t + 1s},  // taken already: no change
                      {PoolEventKind::Released, kB, "", t}});      // free already: no change
    EXPECT_EQ(pool.StateOf(kA), PoolState::Reserved);
    EXPECT_EQ(pool.FirstFree(), kB);
    EXPECT_FALSE(pool.StateOf("FEDCBA9876543210FEDCBA9876543210"));
    EXPECT_TRUE(pool.Expired(t + kReservationLifetime - 1s).empty());
    EXPECT_EQ(pool.Expired(t + kReservationLifetime), std::vector<std::string>{kA});
    EXPECT_TRUE(pool.Apply({PoolEventKind::Burnt, kA, "", t}));
    EXPECT_FALSE(pool.Apply({PoolEventKind::Released, kA, "", t}));  // burnt stays burnt
    EXPECT_EQ(pool.Counts().Burnt, 1);
    EXPECT_EQ(pool.Counts().Free, 1);
}

class JournalFile : public ::testing::Test {
  protected:
    std::string Path() const { return (folder_.Path() / "quenlor-ledger.csv").string(); }
    std::string Bytes() const {
        std::ifstream in(Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Write(const std::string& bytes, std::ios::openmode mode = std::ios::trunc) const {
        std::ofstream(Path(), std::ios::binary | mode) << bytes;
    }

    test::TempFolder folder_;
};

TEST_F(JournalFile, AJournalFromBeforeThePoolKeepsItsBytesAndGainsAPool) {
    const std::vector<LedgerRecord> earlier = {
        SampleRecord(kA, kOutcomeSucceeded, "2026-11-01T08:00:00Z"),
        SampleRecord(kB, kOutcomeFailed, "2026-11-01T09:00:00Z")};
    const std::string old = FormatRecordsCsv(earlier);
    Write(old);

    auto book = OpenJournalLedger(Path(), {});
    EXPECT_EQ(book->RecordsSince(""), earlier);
    EXPECT_EQ(book->ImportSerials({kA, kB}).Added, 2);
    EXPECT_EQ(book->ReserveNext(), kA);
    book->AddRecord(SampleRecord(kA, kOutcomeSucceeded, "2026-12-01T08:00:00Z"),
                    PoolChange::MarkBurnt);
    EXPECT_EQ(Bytes().substr(0, old.size()), old);  // only ever appended to
    EXPECT_EQ(book->RecordsSince("").size(), 3u);
    EXPECT_EQ(book->Counts().Burnt, 1);
    EXPECT_EQ(book->Counts().Free, 1);
}

TEST_F(JournalFile, ARecordCutInsideItsQuotedDetailSwallowsNothingAfterIt) {
    auto book = OpenJournalLedger(Path(), {});
    book->ImportSerials({kA, kB});
    const LedgerRecord first = SampleRecord(kA, kOutcomeSucceeded, "2026-12-01T08:00:00Z");
    book->AddRecord(first);
    // A crash in the middle of the next record's detail, which holds quotes and a line break.
    const std::string line = FormatRecordCsvLine(first);
    Write(line.substr(0, line.find("quoted")), std::ios::app);

    const LedgerRecord after = SampleRecord(kB, kOutcomeFailed, "2026-12-01T09:00:00Z");
    book->AddRecord(after);
    EXPECT_EQ(book->ReserveNext(), kA);
    EXPECT_EQ(book->RecordsSince(""), (std::vector<LedgerRecord>{first, after}));
    EXPECT_EQ(book->Counts().Reserved, 1);
    EXPECT_EQ(OpenJournalLedger(Path(), {})->ReserveNext(), kB);
}

TEST_F(JournalFile, ALocationThatIsNoRegularFileIsRefused) {
    EXPECT_THROW(OpenJournalLedger(folder_.Path().string(), {}), LedgerError);
    EXPECT_THROW(OpenJournalLedger((folder_.Path() / "missing" / "j.csv").string(), {}),
                 LedgerError);
}

}  // namespace
}  // namespace quenlor::ledger
