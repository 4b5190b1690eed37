// The pool's rules on all three backends at once: the same steps on SQLite, PostgreSQL and the
// journal, and after every step the serials' rows (state, bench, operator, box, time, reason)
// and events compared between them, so that none can drift from the others. Also the ledgers of
// the previous version: they open, and what they hold keeps its meaning.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "ledger/journal/journal_pool.h"
#include "ledger/ledger.h"
#include "ledger/ledger_text.h"
#include "open_test_ledger.h"
#include "sample_record.h"
#include "temp_folder.h"
#include "test_postgres.h"

namespace quenlor::ledger {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// The last twelve digits of each serial are its MAC, so these four differ in the MAC as well as in
// the serial. The schema test below stores the first one with mac_key AABBCCDDEE01.
const std::string kS1 = "00112233445566778899AABBCCDDEE01";
const std::string kS2 = "00112233445566778899AABBCCDDEE02";
const std::string kS3 = "00112233445566778899AABBCCDDEE03";
const std::string kS4 = "00112233445566778899AABBCCDDEE04";
const BoxRef kX{"127.0.0.5", 5555, "EC6108V9", "15010038474e443352a1b2c3d4e5f601"};
const BoxRef kY{"127.0.0.6", 5555, "EC6108V9", "9b000000a1b2c3d4"};
const BoxRef kNone{"127.0.0.7", 5555, "EC6108V9", ""};  // a box that gave no identity

std::string Name(const std::string& serial) {
    static const std::map<std::string, std::string> names = {
        {kS1, "S1"}, {kS2, "S2"}, {kS3, "S3"}, {kS4, "S4"}};
    const auto found = names.find(PoolKey(serial));
    // A serial that is not one of the four comes back unshortened, so a wrong answer shows in the
    // failure message which serial it was.
    return found == names.end() ? serial : found->second;
}

std::string Text(const std::optional<std::string>& serial) {
    return serial ? Name(*serial) : "none";
}
// Pass a real bool. A string literal would also choose this overload, because pointer to bool is a
// built-in conversion and is preferred over building a std::optional.
std::string Text(bool yes) {
    return yes ? "true" : "false";
}
std::string Text(const SerialClaim& claim) {
    static const char* const names[] = {"not-in-pool", "claimed", "in-use", "burnt", "retired"};
    // The enum's number is the index, so this array must keep the order of SerialClaim::Result,
    // and a new result needs a name here.
    return names[static_cast<int>(claim.Outcome)];
}
std::string Text(const BoxRef& box) {
    return box.Address + ":" + std::to_string(box.Port) + "/" + box.Model + "/" + box.BoxId;
}

// The first answer, then the next: the calls in this order (a sum's operands have none).
template <typename Next>
std::string Then(const std::string& first, Next&& next) {
    return first + next();
}

LedgerRecord Burn(const std::string& serial, const char* outcome, const BoxRef& box) {
    // The record's time is fixed and does not follow the steps' clock. That does no harm to the
    // comparison, since Snapshot reads only pool rows and events.
    LedgerRecord r = SampleRecord(serial, outcome, "2026-12-01T09:00:00Z");
    r.Address = box.Address;
    r.Port = box.Port;
    r.Model = box.Model;
    r.BoxId = box.BoxId;
    // outcome is a char pointer, so one side is made a std::string to compare the text and not the
    // addresses.
    r.Detail = outcome == std::string(kOutcomeFailed) ? "第 2 行 写入失败" : "";
    return r;
}

// Every serial's row and events, one line each.
std::string Snapshot(Ledger& ledger) {
    std::string text;
    const std::vector<std::string> serials = {kS1, kS2, kS3, kS4};
    // The entries are read by the same index as the serials, one for each serial asked for.
    const std::vector<std::optional<PoolEntry>> entries = ledger.PoolEntries(serials);
    for (std::size_t i = 0; i < serials.size(); ++i) {
        // value() throws if a serial is not in the pool, so the step that imports all four has to
        // come first.
        const PoolEntry& e = entries[i].value();
        // The claim itself is not in the snapshot. Who holds a serial shows only indirectly, in
        // the bench and operator here and in the answers of later steps.
        text += Name(e.Serial) + " " + PoolStateName(e.State) + " " + e.Bench + " " + e.Operator +
                " " + Text(e.Box) + " " + e.Time + " " + e.Reason + "\n";
        for (const PoolEventEntry& ev : ledger.PoolEvents(serials[i])) {
            text += "  " + ev.Event + " " + ev.Time + " " + ev.Bench + " " + ev.Operator + " " +
                    Text(ev.Box) + " " + ev.Reason + "\n";
        }
    }
    return text;
}

// One step of the story. Do runs once per backend and joins what its calls returned, often without
// a separator, so two answers read as "truefalse".
struct Step {
    std::chrono::seconds Later;  // the store's clock moves on first
    const char* What;
    std::function<std::string(Ledger& a, Ledger& b)> Do;
    const char* Answer;
};

// Bench A and bench B, each one ledger object of its own on the same store.
const std::vector<Step>& Steps() {
    // The steps are one continuous story: each starts from the rows the earlier ones left. Moving,
    // removing or inserting one changes the answers after it, and also the event list and times
    // checked at the end of the test.
    static const std::vector<Step> steps = {
        {0s, "import: one MAC taken, three no box may carry",
         [](Ledger& a, Ledger&) {
             // The fifth serial ends in S1's MAC, AABBCCDDEE01, and counts as the clash. The last
             // three end in a broadcast MAC, a zero MAC and one whose first byte, 01, is odd and
             // so multicast: three bad MACs. With four added and none already there, the answer is
             // "4 0 1 3".
             const PoolImport n = a.ImportSerials(
                 {kS1, kS2, kS3, kS4, "FFFFFFFFFFFFFFFFFFFFAABBCCDDEE01",
                  "00112233445566778899FFFFFFFFFFFF", "00112233445566778899000000000000",
                  "00112233445566778899010203040506"});
             return std::to_string(n.Added) + " " + std::to_string(n.Already) + " " +
                    std::to_string(n.MacClash) + " " + std::to_string(n.BadMac);
         },
         "4 0 1 3"},
        {0s, "A reserves two",
         [](Ledger& a, Ledger&) {
             // Serials are handed out in the order of the import, hence S1 and S2. at() throws if
             // fewer than two come back.
             const std::vector<std::string> taken = a.ReserveSeveral(2);
             return Name(taken.at(0)) + " " + Name(taken.at(1));
         },
         "S1 S2"},
        {0s, "A sends S1 to X, B may not send A's S2",
         [](Ledger& a, Ledger& b) {
             // Both serials are reserved by A. B's send is refused because the claim is not its
             // own, whatever the box, and S2 stays reserved until it expires in a later step.
             return Then(Text(a.MarkSent(kS1, kX)), [&] { return Text(b.MarkSent(kS2, kY)); });
         },
         "truefalse"},
        {0s, "S1's burn fails late: held for X",
         [](Ledger& a, Ledger&) {
             // This step has no answer to check, so its effect, S1 going from sent to held and
             // staying bound to X, is tested by the snapshots alone.
             a.AddRecord(Burn(kS1, kOutcomeFailed, kX), PoolChange::Hold);
             return std::string{};
         },
         ""},
        {0s, "no other box, nor one without identity, gets it",
         [](Ledger& a, Ledger&) {
             // Y has another identity, and an empty identity matches nothing, so S1 stays
             // unclaimed for B's retry in the next step.
             return Then(Text(a.ReserveHeld(kY)), [&] { return Text(a.ReserveHeld(kNone)); });
         },
         "nonenone"},
        {0s, "B retries X", [](Ledger&, Ledger& b) { return Text(b.ReserveHeld(kX)); }, "S1"},
        {0s, "A may not claim it meanwhile",
         [](Ledger& a, Ledger&) { return Text(a.ClaimSerial(kS1, kX)); }, "in-use"},
        {0s, "B's retry sends nothing, then B claims it by hand",
         [](Ledger&, Ledger& b) {
             // Releasing a held serial gives up only the claim: it stays held for X and logs
             // "unclaimed", not "returned". That is why B can then claim it by hand for the same
             // box.
             b.Release(kS1);
             return Text(b.ClaimSerial(kS1, kX));
         },
         "claimed"},
        {0s, "B may send it to X only",
         [](Ledger&, Ledger& b) {
             // The refused send must come first. Once S1 is sent to X it is no longer held, and a
             // second send would be refused for that reason instead of for the wrong box.
             return Then(Text(b.MarkSent(kS1, kY)), [&] { return Text(b.MarkSent(kS1, kX)); });
         },
         "falsetrue"},
        {11min, "B's process dies; S2's reservation expires, S1 stays sent",
         [](Ledger& a, Ledger&) { return std::to_string(a.ExpireReservations()); }, "1"},
        {0s, "X comes back to A: the dead burn's serial",
         [](Ledger& a, Ledger&) { return Text(a.ReserveHeld(kX)); }, "S1"},
        {0s, "A burns it: its reuse goes into X alone",
         [](Ledger& a, Ledger&) {
             // The success makes S1 burnt and bound to X. A later send to X is allowed and logged
             // as "resent", while the state stays burnt; a send to Y is refused.
             a.AddRecord(Burn(kS1, kOutcomeSucceeded, kX), PoolChange::MarkBurnt);
             return Then(Text(a.MarkSent(kS1, kY)), [&] { return Text(a.MarkSent(kS1, kX)); });
         },
         "falsetrue"},
        {0s, "A claims S3 for a box without identity, sends it, fails late",
         [](Ledger& a, Ledger&) {
             // S3 is free, so the box without identity can claim it and be sent it. The failure
             // then leaves it held with an empty box id, which the next step relies on.
             const std::string answer = Then(Text(a.ClaimSerial(kS3, kNone)),
                                             [&] { return Text(a.MarkSent(kS3, kNone)); });
             a.AddRecord(Burn(kS3, kOutcomeFailed, kNone), PoolChange::Hold);
             return answer;
         },
         "claimedtrue"},
        {0s, "held for a box without identity: nobody gets it by itself",
         [](Ledger& a, Ledger& b) {
             // Two empty identities do not count as the same box, so neither the automatic retry
             // nor a claim by hand gets S3, even for the very box it was sent to.
             return Then(Text(a.ReserveHeld(kNone)),
                         [&] { return Text(b.ClaimSerial(kS3, kNone)); });
         },
         "nonein-use"},
        {1min, "the operator releases it, once",
         [](Ledger& a, Ledger&) {
             // The first call frees S3. The second finds it free, no longer held, and is refused,
             // so its reason must not appear in the snapshot.
             return Then(Text(a.ReleaseHeld(kS3, "机顶盒已核对: 空")),
                         [&] { return Text(a.ReleaseHeld(kS3, "again")); });
         },
         "truefalse"},
        {0s, "B takes the next free, A cannot release B's",
         [](Ledger& a, Ledger& b) {
             // S2 and S3 are both free by now, one expired and one released, and S2 was imported
             // first. A's Release returns nothing; that it left B's claim alone shows when B sends
             // S2 in the next step.
             const std::string answer = Text(b.ReserveNext());
             a.Release(kS2);
             return answer;
         },
         "S2"},
        {0s, "B sends it, the box is lost, retired",
         [](Ledger& a, Ledger& b) {
             // The first two results go into variables so that sending, retiring and claiming
             // happen in that order. The sum below then contains a single call.
             const std::string sent = Text(b.MarkSent(kS2, kY));
             const std::string retired = Text(b.Retire(kS2, "机顶盒丢失"));
             return sent + retired + Text(a.ClaimSerial(kS2, kY));
         },
         "truetrueretired"},
        {0s, "a typed serial burnt",
         [](Ledger& a, Ledger&) {
             // S4 was never reserved or sent. MarkBurnt takes it straight from free to burnt
             // without naming a box.
             a.MarkBurnt(kS4);
             return Text(a.ClaimSerial(kS4, kX));
         },
         "burnt"},
        {0s, "X's success is found by its identity",
         [](Ledger& a, Ledger&) {
             // S2 was sent to Y but has no success recorded, so Y finds nothing, and neither does
             // an empty identity.
             const auto found = a.FindSucceededForBox(kX.BoxId);
             return (found ? Name(found->Serial) + " " + found->BoxId : "none") + " " +
                    Text(a.FindSucceededForBox(kY.BoxId).has_value()) +
                    Text(a.FindSucceededForBox("").has_value());
         },
         "S1 15010038474e443352a1b2c3d4e5f601 falsefalse"},
    };
    return steps;
}

TEST(PoolBackends, AllThreeApplyTheSameRulesStepByStep) {
    // Declared before the backends and so destroyed after them: the ledgers are closed before the
    // folder object goes.
    test::TempFolder folder;
    TimePoint now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 1} + 8h;
    // The clock reads now by reference, so one change to it moves the time for all six ledgers at
    // once. now must outlive them.
    const Clock clock = [&now] { return now; };
    struct Backend {
        std::string Name;
        std::unique_ptr<Ledger> A;
        std::unique_ptr<Ledger> B;
    };
    std::vector<Backend> backends;
    // SQLite has to stay first, because the other snapshots are compared with the one at index 0.
    // The prefix makes OpenTestLedger open the third location as a journal.
    for (const auto& [name, location] : std::vector<std::pair<std::string, std::string>>{
             {"sqlite", (folder.Path() / "ledger.db").string()},
             {"postgres", Server().NewDatabase()},
             {"journal", kJournalPrefix + (folder.Path() / "quenlor-ledger.csv").string()}}) {
        Backend backend{name, OpenTestLedger(location, clock), OpenTestLedger(location, clock)};
        // The parties are named alike on each backend, since bench and operator are part of the
        // compared rows and events.
        backend.A->SetParty("台架 A", "张三");
        backend.B->SetParty("台架 B", "李四");
        backends.push_back(std::move(backend));
    }
    for (const Step& step : Steps()) {
        SCOPED_TRACE(step.What);
        // Moved once per step and outside the backend loop, so that the three backends stamp the
        // step with the same time.
        now += step.Later;
        std::vector<std::string> snapshots;
        for (Backend& backend : backends) {
            EXPECT_EQ(step.Do(*backend.A, *backend.B), step.Answer) << backend.Name;
            // Read through A even when B made the change, so this also checks that one ledger
            // object sees what the other wrote to the store.
            snapshots.push_back(Snapshot(*backend.A));
        }
        for (std::size_t i = 1; i < backends.size(); ++i) {
            // This finds only differences between backends. A mistake all three share would pass
            // here and has to be caught by the fixed answers and the checks after the loop.
            EXPECT_EQ(snapshots[i], snapshots[0]) << backends[i].Name << " against sqlite";
        }
    }
    // Where the steps leave the serials, as every backend shows it.
    const std::vector<PoolEntry> held = backends[0].A->Held();
    // S1 and S4 end burnt, S2 retired and S3 free, so nothing is left held.
    EXPECT_TRUE(held.empty());
    const auto entries = backends[0].A->PoolEntries({kS1, kS2, kS3});
    EXPECT_EQ(entries[0]->State, PoolState::Burnt);
    EXPECT_EQ(entries[0]->Box, kX);
    EXPECT_EQ(entries[1]->State, PoolState::Retired);
    EXPECT_EQ(entries[1]->Reason, "机顶盒丢失");
    EXPECT_EQ(entries[2]->State, PoolState::Free);
    const std::vector<PoolEventEntry> events = backends[0].A->PoolEvents(kS1);
    std::string names;
    for (const PoolEventEntry& ev : events) {
        names += ev.Event + " ";
    }
    // The first three events are A's burn; "claimed unclaimed claimed sent" is B's retry, given
    // up, claimed by hand and sent; the last three are A taking over, burning and reusing it.
    // Refused steps leave no event.
    EXPECT_EQ(names, "reserved sent held claimed unclaimed claimed sent claimed burnt resent ");
    // Index 7 is A's claim after B's process died in the middle of its send. Only the 11 minute
    // step had moved the clock by then, so 08:00 becomes 08:11.
    EXPECT_EQ(events[7].Reason, kReasonInterrupted);
    EXPECT_EQ(events[7].Time, "2026-12-01T08:11:00Z");
}

// A ledger file of the previous version, made with its own schema: it opens, its records read
// with no box identity, and its held serial, bound to an address only, goes to no box by itself
// until the operator releases it.
TEST(PoolMigration, ASqliteLedgerOfThePreviousSchemaKeepsItsMeaning) {
    test::TempFolder folder;
    const std::string path = (folder.Path() / "ledger.db").string();
    {
        // The inner block closes this connection before the ledger opens the same file.
        SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Neither pool, records nor pool_events has a column for the box identity here, and meta
        // says version 2. The data is one held serial with its event and failed record, and one
        // free serial. The trigger aborts every UPDATE on records, so old records cannot be filled
        // in that way while it stands.
        db.exec(R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE pool (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  serial TEXT NOT NULL UNIQUE,
  state TEXT NOT NULL DEFAULT 'free'
    CHECK (state IN ('free', 'reserved', 'sent', 'held', 'burnt', 'retired')),
  reserved_at INTEGER,
  claim TEXT, bench TEXT NOT NULL DEFAULT '', operator TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '', port INTEGER NOT NULL DEFAULT 0,
  model TEXT NOT NULL DEFAULT '', changed TEXT NOT NULL DEFAULT '',
  reason TEXT NOT NULL DEFAULT '', mac_key TEXT NOT NULL DEFAULT '');
CREATE INDEX pool_by_state ON pool (state, id);
CREATE INDEX pool_by_mac ON pool (mac_key);
CREATE TABLE records (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  time TEXT NOT NULL, bench TEXT NOT NULL, address TEXT NOT NULL, port INTEGER NOT NULL,
  model TEXT NOT NULL, recipe INTEGER NOT NULL, serial TEXT NOT NULL, serial_key TEXT NOT NULL,
  mac TEXT NOT NULL, outcome TEXT NOT NULL, verification TEXT NOT NULL, detail TEXT NOT NULL,
  reuse INTEGER NOT NULL, operator TEXT NOT NULL DEFAULT '',
  previous_serial TEXT NOT NULL DEFAULT '', previous_mac TEXT NOT NULL DEFAULT '');
CREATE TRIGGER records_no_update BEFORE UPDATE ON records
  BEGIN SELECT RAISE(ABORT, 'burn records are never changed'); END;
CREATE TABLE pool_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, serial TEXT NOT NULL,
  event TEXT NOT NULL, bench TEXT NOT NULL, operator TEXT NOT NULL, address TEXT NOT NULL,
  port INTEGER NOT NULL, model TEXT NOT NULL, reason TEXT NOT NULL);
INSERT INTO meta VALUES ('schema_version', '2');
INSERT INTO pool (serial, state, bench, operator, address, port, model, changed, reason, mac_key)
  VALUES ('00112233445566778899AABBCCDDEE01', 'held', '台架 A', '张三', '127.0.0.5', 5555,
          'EC6108V9', '2026-11-30T08:00:00Z', '第 2 行', 'AABBCCDDEE01'),
         ('00112233445566778899AABBCCDDEE02', 'free', '', '', '', 0, '', '', '', 'AABBCCDDEE02');
INSERT INTO pool_events (time, serial, event, bench, operator, address, port, model, reason)
  VALUES ('2026-11-30T08:00:00Z', '00112233445566778899AABBCCDDEE01', 'held', '台架 A', '张三',
          '127.0.0.5', 5555, 'EC6108V9', '第 2 行');
INSERT INTO records (time, bench, address, port, model, recipe, serial, serial_key, mac,
  outcome, verification, detail, reuse, operator, previous_serial, previous_mac)
  VALUES ('2026-11-30T08:00:00Z', '台架 A', '127.0.0.5', 5555, 'EC6108V9', 4,
          '00112233445566778899AABBCCDDEE01', '00112233445566778899AABBCCDDEE01',
          'AA:BB:CC:DD:EE:01', 'failed', 'verified', '第 2 行', 0, '张三', '', '');
)sql");
    }
    auto ledger = OpenLedger(path);
    const std::vector<LedgerRecord> records = ledger->RecordsSince("");
    // An ASSERT, because the lines below index into the vector and must not run if it is empty.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Serial, kS1);
    EXPECT_EQ(records[0].BoxId, "");
    const std::vector<PoolEntry> held = ledger->Held();
    ASSERT_EQ(held.size(), 1u);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(held[0].Box, (BoxRef{"127.0.0.5", 5555, "EC6108V9", ""}));
    EXPECT_EQ(held[0].Reason, "第 2 行");
    // Not even a box at its address: an address is not a box.
    const BoxRef there{"127.0.0.5", 5555, "EC6108V9", "15010038474e4433"};
    EXPECT_EQ(ledger->ReserveHeld(there), std::nullopt);
    EXPECT_EQ(ledger->ClaimSerial(kS1, there).Outcome, SerialClaim::Result::InUse);
    // The held S1 comes first in the table but is passed over, leaving S2 as the only free serial.
    EXPECT_EQ(ledger->ReserveNext(), kS2);
    EXPECT_TRUE(ledger->MarkSent(kS2, there));
    LedgerRecord burnt = Burn(kS2, kOutcomeSucceeded, there);
    ledger->AddRecord(burnt, PoolChange::MarkBurnt);
    // The whole record is compared, so the box identity must survive being written to and read
    // from the upgraded file.
    EXPECT_EQ(ledger->FindSucceededForBox(there.BoxId), burnt);
    EXPECT_TRUE(ledger->ReleaseHeld(kS1, "机顶盒已核对"));
    const std::vector<PoolEventEntry> events = ledger->PoolEvents(kS1);
    // The old event is still there and the release adds one. The refused ReserveHeld and
    // ClaimSerial above added none.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Event, "held");
    EXPECT_EQ(events[1].Event, "released");
    // Closes the ledger, so that the next open starts from what is in the file.
    ledger.reset();
    // Upgraded once: the next open finds this version's schema.
    EXPECT_EQ(OpenLedger(path)->Counts().Burnt, 1);
    // Opened directly, without the ledger, to see the version actually stored in the file.
    SQLite::Database db(path);
    EXPECT_EQ(db.execAndGet("SELECT value FROM meta WHERE key = 'schema_version'").getString(),
              "3");
}

// A journal of the previous version: its held serial (rows of eleven fields, bound to an
// address) and its records of fifteen read as before; this version's rows follow them.
TEST(PoolMigration, AJournalOfThePreviousVersionKeepsItsMeaning) {
    test::TempFolder folder;
    const std::string path = (folder.Path() / "quenlor-ledger.csv").string();
    const LedgerRecord old = SampleRecord(kS1, kOutcomeFailed, "2026-11-30T08:00:00Z");
    std::string fifteen = FormatRecordCsvLine(old);
    // Cuts the line at its last comma, dropping the final field. The record must later read back
    // equal to old, so that field has to be empty in the sample.
    fifteen.erase(fifteen.rfind(','));  // the record as fifteen fields
    {
        // Binary mode keeps each "\n" a single byte on Windows too, so the file holds exactly the
        // bytes written here.
        std::ofstream out(path, std::ios::binary);
        // S1 is imported, reserved, sent, recorded as failed and held, all under claim c1; S2 is
        // only imported. Import rows have five fields and the other pool rows eleven, with an
        // empty address and port 0 where no box is known yet.
        out << "\xEF\xBB\xBF"
               "time,bench,address,port,model,recipe,serial,mac,outcome,verification,detail,"
               "reuse,operator,previous_serial,previous_mac\n"
            << "pool,imported,00112233445566778899AABBCCDDEE01,,2026-11-30T07:00:00Z\n"
            << "pool,imported,00112233445566778899AABBCCDDEE02,,2026-11-30T07:00:00Z\n"
            << "pool,reserved,00112233445566778899AABBCCDDEE01,台架 A,2026-11-30T07:59:00Z,"
               "c1,张三,,0,,\n"
            << "pool,sent,00112233445566778899AABBCCDDEE01,台架 A,2026-11-30T07:59:30Z,c1,张三,"
               "127.0.0.5,5555,EC6108V9,\n"
            << fifteen << "\n"
            << "pool,held,00112233445566778899AABBCCDDEE01,台架 A,2026-11-30T08:00:00Z,c1,张三,"
               "127.0.0.5,5555,EC6108V9,第 2 行\n";
    }
    auto ledger = OpenJournalLedger(path, {});
    // Equality of the whole vector shows that the pool rows around the record are not taken for
    // records, and that the missing sixteenth field reads as empty.
    ASSERT_EQ(ledger->RecordsSince(""), std::vector<LedgerRecord>{old});
    const std::vector<PoolEntry> held = ledger->Held();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].Box, (BoxRef{"127.0.0.5", 5555, "EC6108V9", ""}));
    const BoxRef there{"127.0.0.5", 5555, "EC6108V9", "15010038474e4433"};
    EXPECT_EQ(ledger->ReserveHeld(there), std::nullopt);
    EXPECT_EQ(ledger->ReserveNext(), kS2);
    EXPECT_TRUE(ledger->ReleaseHeld(kS1, "机顶盒已核对"));
    const std::vector<PoolEventEntry> events = ledger->PoolEvents(kS1);
    // Reserved, sent and held come from the old rows and released from this ledger. The import row
    // is not counted as an event.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].Event, "held");
    EXPECT_EQ(events[3].Event, "released");
    // A second ledger object reads the file again while the first is still open. S2 is reserved by
    // the first, so the one free serial is S1, freed by the row just added after the old ones.
    EXPECT_EQ(OpenJournalLedger(path, {})->Counts().Free, 1);
}

}  // namespace
}  // namespace quenlor::ledger
