// The Windows ledger: the append-only journal, under wine. Records read back field for field
// through another handle, a line cut short by a crash stays harmless, and appends and takes
// from many handles at once are never interleaved nor share a serial (LockFileEx).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "../ledger/sample_record.h"
#include "ledger/ledger.h"
#include "ledger/ledger_text.h"

namespace quenlor::ledger {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSerial = "0123456789ABCDEF0123456789ABCDEF";

LedgerRecord Record(const std::string& serial, const char* outcome, int n = 0) {
    LedgerRecord r =
        SampleRecord(serial, outcome, "2026-12-0" + std::to_string(1 + n % 9) + "T08:00:00Z");
    r.Detail += " " + std::to_string(n);
    return r;
}

class Journal : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / "quenlor-journal-test";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = (folder_ / "quenlor-ledger.csv").string();
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Bytes() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path folder_;
    std::string path_;
};

TEST_F(Journal, RecordsReadBackAndGiveMarksAndTheReuseCheck) {
    {
        auto book = OpenLedger(path_);
        EXPECT_EQ(Bytes(), FormatRecordsCsv({}));  // header written at once
        book->AddRecord(Record(kSerial, kOutcomeFailed, 1), PoolChange::MarkBurnt);
        book->AddRecord(Record("0123456789abcdef0123456789abcdef", kOutcomeSucceeded, 2));
        book->AddRecord(Record("FEDCBA9876543210FEDCBA9876543210", kOutcomeFailed, 3));
    }
    auto book = OpenLedger(path_);
    const auto records = book->RecordsSince("");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], Record(kSerial, kOutcomeFailed, 1));
    EXPECT_EQ(book->RecordsSince("2026-12-03").size(), 2u);
    EXPECT_EQ(Bytes(), FormatRecordsCsv(records));  // the journal is the CSV export

    EXPECT_EQ(book->FindSucceeded(kSerial)->Detail, Record("", "", 2).Detail);
    EXPECT_FALSE(book->FindSucceeded("FEDCBA9876543210FEDCBA9876543210"));
    EXPECT_EQ(book->Marks({kSerial, "fedcba9876543210fedcba9876543210", "X"}),
              (std::vector<SerialMark>{SerialMark::Burnt, SerialMark::Failed, SerialMark::Unused}));
}

TEST_F(Journal, ALineCutShortByACrashStaysOutOfTheNextRecord) {
    auto book = OpenLedger(path_);
    book->AddRecord(Record(kSerial, kOutcomeSucceeded, 1));
    std::ofstream(path_, std::ios::binary | std::ios::app) << "2026-12-05T08:00:00Z,bench,127.0";
    book->AddRecord(Record(kSerial, kOutcomeFailed, 2));
    EXPECT_EQ(book->RecordsSince(""),
              (std::vector<LedgerRecord>{Record(kSerial, kOutcomeSucceeded, 1),
                                         Record(kSerial, kOutcomeFailed, 2)}));
}

// Each thread takes a serial, records its burn and marks it, as a bench does.
TEST_F(Journal, TakesAndAppendsFromManyHandlesAtOnceNeverShareASerial) {
    constexpr int kThreads = 4;
    constexpr int kEach = 40;
    std::vector<std::string> serials;
    for (int i = 0; i < kThreads * kEach + 5; ++i) {
        char text[33];
        std::snprintf(text, sizeof text, "%032X", i + 1);  // an all-zero MAC is refused
        serials.push_back(text);
    }
    EXPECT_EQ(OpenLedger(path_)->ImportSerials(serials).Added, kThreads * kEach + 5);
    std::vector<std::vector<std::string>> taken(kThreads);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([this, t, &taken] {
            auto book = OpenLedger(path_);  // a handle of its own, as another program has
            for (int i = 0; i < kEach; ++i) {
                const std::string serial = book->ReserveNext().value_or("none");
                taken[static_cast<std::size_t>(t)].push_back(serial);
                book->AddRecord(Record(serial, kOutcomeSucceeded, t * kEach + i),
                                PoolChange::MarkBurnt);
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    std::set<std::string> distinct;
    for (const auto& each : taken) {
        distinct.insert(each.begin(), each.end());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(distinct.count("none"), 0u);
    auto book = OpenLedger(path_);
    EXPECT_EQ(book->RecordsSince("").size(), static_cast<std::size_t>(kThreads * kEach));
    const PoolCounts counts = book->Counts();
    EXPECT_EQ(counts.Burnt, kThreads * kEach);
    EXPECT_EQ(counts.Free, 5);
    EXPECT_EQ(counts.Reserved, 0);
}

TEST_F(Journal, AFolderThatCannotHoldTheJournalIsAnErrorAtOpening) {
    EXPECT_THROW(OpenLedger((folder_ / "missing" / "j.csv").string()), LedgerError);
    EXPECT_THROW(OpenLedger("postgresql://db/quenlor"), LedgerError);
}

}  // namespace
}  // namespace quenlor::ledger
