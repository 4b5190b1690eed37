/*
 * Stores the burn records, the serial pool with its event history and the box leases in one SQLite
 * file. To change a serial's state it reads the row, asks ApplyStep whether the step is allowed,
 * and writes the new row together with its event. Callers hold an immediate transaction around
 * this, so no other writer can change the row between the check and the write. The helpers Row,
 * Step and Expire open no transaction themselves and rely on the caller's. One claim token, made
 * at opening, marks the reservations and leases of this ledger object.
 */
#include "ledger/sqlite/sqlite_ledger.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <thread>

#include "ledger/pool_rules.h"
#include "ledger/record_fields.h"
#include "ledger/sqlite/sqlite_schema.h"
#include "ledger/store_clock.h"

namespace quenlor::ledger {

namespace {

// A window and a command-line tool may write at once; a writer waits this long for the other.
constexpr int kBusyTimeoutMs = 10000;

// The numbers are positions in kPoolColumns, so both must change together; the box's identity is
// column 9, apart from its other fields at 4 to 6. A NULL claim or claim time, as Step writes
// them, reads back as an empty string and 0.
PoolRow ReadRow(SQLite::Statement& query) {
    PoolRow row;
    PoolEntry& e = row.Entry;
    e.Serial = query.getColumn(0).getString();
    e.State = ParsePoolState(query.getColumn(1).getString());
    e.Bench = query.getColumn(2).getString();
    e.Operator = query.getColumn(3).getString();
    e.Box = BoxRef{query.getColumn(4).getString(), query.getColumn(5).getInt(),
                   query.getColumn(6).getString(), query.getColumn(9).getString()};
    e.Time = query.getColumn(7).getString();
    e.Reason = query.getColumn(8).getString();
    row.Claim = query.getColumn(10).getString();
    row.ClaimedAt = query.getColumn(11).getInt64();
    return row;
}

// Reads every column as text, in the order of RecordColumnList, which RecordFromValues must share.
LedgerRecord ReadRecord(SQLite::Statement& query) {
    std::vector<std::string> values;
    for (int i = 0; i < query.getColumnCount(); ++i) {
        values.push_back(query.getColumn(i).getString());
    }
    return RecordFromValues(values);
}

class SqliteLedger final : public Ledger {
  public:
    SqliteLedger(const std::string& path, Clock clock)
        : db_(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs),
          path_(path),
          clock_(std::move(clock)),
          claim_(NewClaimToken()) {
        // The journal mode and the synchronous level are set before the first transaction, since
        // SQLite refuses to change either inside one.
        SetWriteAheadLog();
        // A record that reached the ledger stays there through a power cut.
        db_.exec("PRAGMA synchronous=FULL");
        // Two processes may open a new file together: the second waits here for the write lock and
        // then finds the schema the first one committed.
        SQLite::Transaction create(db_, SQLite::TransactionBehavior::IMMEDIATE);
        CreateOrUpgradeSqliteSchema(db_);
        create.commit();
    }

    // All or nothing: an exception leaves before the commit and the transaction rolls back, so the
    // caller can spool or retry the whole list without some of it being there already.
    void AddRecords(const std::vector<RecordChange>& records) override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const long long now = Now();
        for (const RecordChange& each : records) {
            Insert(each.Record);
            const LedgerRecord& r = each.Record;
            if (each.Change != PoolChange::None) {
                // The result is not looked at: the record stays even when the serial is not in the
                // pool or the rules refuse the step. The row is read afresh for each record, so
                // two records of one serial act on it in turn.
                Step(r.Serial, StepForChange(each.Change),
                     Context(now, BoxRef{r.Address, r.Port, r.Model, r.BoxId}, r.Detail));
            }
        }
        transaction.commit();
    }

    // Each serial adds to exactly one count, by the first test that stops it: an unusable MAC, a
    // serial already known, a MAC taken by another serial. Earlier inserts of the same transaction
    // are seen, so a new serial listed twice gives Added 1 and Already 1.
    PoolImport ImportSerials(const std::vector<std::string>& serials) override {
        PoolImport counts;
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement known(db_, "SELECT 1 FROM pool WHERE serial = ?");
        SQLite::Statement clash(db_, "SELECT 1 FROM pool WHERE mac_key = ?");
        SQLite::Statement insert(db_, "INSERT INTO pool (serial, mac_key) VALUES (?, ?)");
        for (const std::string& serial : serials) {
            const std::string key = PoolKey(serial);
            if (!IsUsableMac(MacKey(key))) {
                ++counts.BadMac;
                continue;
            }
            known.bind(1, key);
            const bool already = known.executeStep();
            // A statement must be reset before it can be bound again for the next serial.
            known.reset();
            if (already) {
                ++counts.Already;
                continue;
            }
            clash.bind(1, MacKey(key));
            const bool clashes = clash.executeStep();
            clash.reset();
            if (clashes) {
                ++counts.MacClash;
                continue;
            }
            // Only the serial and its MAC key are given; the other columns take the table's
            // defaults.
            insert.bind(1, key);
            insert.bind(2, MacKey(key));
            insert.exec();
            insert.reset();
            ++counts.Added;
        }
        transaction.commit();
        return counts;
    }

    std::vector<std::string> ReserveSeveral(int count) override {
        // Immediate: the write lock is taken before the read, so two processes cannot both
        // read the same first free rows.
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const long long now = Now();
        // Lapsed reservations are expired first, in the same transaction, so the search below
        // already sees their new state.
        Expire(now);
        SQLite::Statement find(db_, std::string("SELECT ") + kPoolColumns +
                                        " FROM pool WHERE state = 'free' ORDER BY id LIMIT ?");
        find.bind(1, count);
        std::vector<std::string> taken;
        // Only serials whose step was allowed are given out, so the list can be shorter than
        // `count`, as it is when the pool runs low.
        for (const PoolRow& row : ReadRows(find)) {
            if (Step(row, PoolStep::Reserve, Context(now))) {
                taken.push_back(row.Entry.Serial);
            }
        }
        transaction.commit();
        return taken;
    }

    std::optional<std::string> ReserveHeld(const BoxRef& box) override {
        // An empty identity would match rows that were stored without one, and so could give this
        // box a serial held for a different one.
        if (box.BoxId.empty()) {
            return std::nullopt;
        }
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const long long now = Now();
        // Sent rows count as well as held ones: a burn whose record has not reached the ledger
        // leaves its serial sent, and the box may still carry it.
        SQLite::Statement find(db_, std::string("SELECT ") + kPoolColumns +
                                        " FROM pool WHERE box_id = ? AND state IN ('sent', "
                                        "'held') ORDER BY id");
        find.bind(1, box.BoxId);
        std::optional<std::string> serial;
        for (const PoolRow& row : ReadRows(find)) {
            // The first row in id order that the rules allow is taken; a refused one is passed
            // over for the next.
            if (Step(row, PoolStep::ReserveHeld, Context(now, box))) {
                serial = row.Entry.Serial;
                break;
            }
        }
        transaction.commit();
        return serial;
    }

    SerialClaim ClaimSerial(const std::string& serial, const BoxRef& box) override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const long long now = Now();
        Expire(now);
        SerialClaim claim;
        const std::optional<PoolRow> row = Row(serial);
        if (row) {
            // The holder is the entry as it was before the step, so a refused caller can tell who
            // has the serial. For a serial the pool does not know, the claim keeps its default
            // values.
            claim.Holder = row->Entry;
            claim.Outcome = Step(*row, PoolStep::Claim, Context(now, box))
                                ? SerialClaim::Result::Claimed
                                : ClaimRefusal(row->Entry.State);
        }
        transaction.commit();
        return claim;
    }

    // The mark is committed before this returns, which MarkSentHook needs: the burn's first
    // carrying line may go out only once the serial can no longer be given to another box. False
    // means the pool has the serial but its rules refused the step.
    bool MarkSent(const std::string& serial, const BoxRef& box) override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const std::optional<PoolRow> row = Row(serial);
        // Not a pool serial: the operator's own, nobody else's to take.
        const bool sent = !row || Step(*row, PoolStep::MarkSent, Context(Now(), box));
        transaction.commit();
        return sent;
    }

    void MarkBurnt(const std::string& serial) override {
        StepAlone(serial, PoolStep::MarkBurnt, "");
    }
    void Release(const std::string& serial) override { StepAlone(serial, PoolStep::Release, ""); }

    int ExpireReservations() override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const int expired = Expire(Now());
        transaction.commit();
        return expired;
    }

    PoolCounts Counts() override {
        // One statement sees one state of the table, so the counts agree with each other without a
        // transaction. A state with no rows gives no group and keeps its initial count.
        SQLite::Statement count(db_, "SELECT state, COUNT(*) FROM pool GROUP BY state");
        PoolCounts counts;
        while (count.executeStep()) {
            AddCount(counts, ParsePoolState(count.getColumn(0).getString()),
                     count.getColumn(1).getInt64());
        }
        return counts;
    }

    std::vector<PoolEntry> Held() override {
        SQLite::Statement list(db_, std::string("SELECT ") + kPoolColumns +
                                        " FROM pool WHERE state IN ('sent', 'held') ORDER BY id");
        std::vector<PoolEntry> held;
        for (PoolRow& row : ReadRows(list)) {
            held.push_back(std::move(row.Entry));
        }
        return held;
    }

    bool ReleaseHeld(const std::string& serial, const std::string& reason) override {
        return StepAlone(serial, PoolStep::ReleaseHeld, reason);
    }

    bool Retire(const std::string& serial, const std::string& reason) override {
        return StepAlone(serial, PoolStep::Retire, reason);
    }

    // The lease is read and written under one write lock, so two burns cannot both find it free.
    // The holder's own claim is passed to LeaseTakable along with the age, since LeaseKeeper takes
    // a lease again while its burn goes on.
    bool TakeLease(const std::string& key) override {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const long long now = Now();
        SQLite::Statement find(db_, "SELECT holder, taken_at FROM leases WHERE key = ?");
        find.bind(1, key);
        const bool held = find.executeStep();
        if (held && !LeaseTakable(find.getColumn(0).getString(), find.getColumn(1).getInt64(),
                                  claim_, now)) {
            // Leaving without a commit rolls back, so a refusal changes nothing for the present
            // holder.
            return false;
        }
        SQLite::Statement take(db_, "INSERT OR REPLACE INTO leases VALUES (?, ?, ?)");
        take.bind(1, key);
        take.bind(2, claim_);
        take.bind(3, static_cast<int64_t>(now));
        take.exec();
        transaction.commit();
        return true;
    }

    // The test on the holder protects a lease that lapsed here and was since taken by another
    // ledger: no row matches then, and the new holder keeps it.
    void DropLease(const std::string& key) override {
        // An empty holder: nobody's (rows are only ever updated, as the pool's).
        SQLite::Statement drop(db_, "UPDATE leases SET holder = '' WHERE key = ? AND holder = ?");
        drop.bind(1, key);
        drop.bind(2, claim_);
        drop.exec();
    }

    std::vector<std::optional<PoolEntry>> PoolEntries(
        const std::vector<std::string>& serials) override {
        SQLite::Transaction transaction(db_);  // one snapshot for the whole list
        std::vector<std::optional<PoolEntry>> entries;
        for (const std::string& serial : serials) {
            const std::optional<PoolRow> row = Row(serial);
            // One result for each serial asked, in the same order, empty where the pool has no
            // such row, so callers can match them by position.
            entries.push_back(row ? std::optional<PoolEntry>(row->Entry) : std::nullopt);
        }
        transaction.commit();
        return entries;
    }

    std::vector<PoolEventEntry> PoolEvents(const std::string& serial) override {
        SQLite::Statement list(db_, std::string("SELECT ") + kPoolEventColumns +
                                        " FROM pool_events WHERE serial = ? ORDER BY id");
        list.bind(1, PoolKey(serial));
        std::vector<PoolEventEntry> events;
        while (list.executeStep()) {
            // The positions follow kPoolEventColumns, the same list Step inserts by; the port at 6
            // is the one number among texts.
            const auto text = [&](int i) { return list.getColumn(i).getString(); };
            events.push_back({text(0), text(1), text(2), text(3), text(4),
                              BoxRef{text(5), list.getColumn(6).getInt(), text(7), text(8)},
                              text(9)});
        }
        return events;
    }

    std::optional<LedgerRecord> FindSucceeded(const std::string& serial) override {
        // Insert stores the serial's PoolKey beside the record, so the search must use the same
        // form and not the serial as typed.
        return LatestSucceeded("serial_key", PoolKey(serial));
    }

    std::optional<LedgerRecord> FindSucceededForBox(const std::string& boxId) override {
        // Records without an identity must not match a box that gave none, or unrelated boxes
        // would look already burnt.
        return boxId.empty() ? std::nullopt : LatestSucceeded("box_id", boxId);
    }

    std::vector<LedgerRecord> RecordsSince(const std::string& since) override {
        // Times are compared as text, so `since` must be written as the records' times are. The
        // order is that of insertion: a record replayed from the spool comes after burns that were
        // recorded before the replay.
        SQLite::Statement list(db_, std::string("SELECT ") + RecordColumnList() +
                                        " FROM records WHERE time >= ? ORDER BY id");
        list.bind(1, since);
        std::vector<LedgerRecord> records;
        while (list.executeStep()) {
            records.push_back(ReadRecord(list));
        }
        return records;
    }

    std::vector<SerialMark> Marks(const std::vector<std::string>& serials) override {
        SQLite::Transaction transaction(db_);  // one snapshot for the whole list
        // The comparison is 1 for a succeeded record and 0 for another, so a failed and a
        // succeeded one give MAX(0, 1) = 1, Burnt, and failures alone give 0, Failed. With no rows
        // left MAX is NULL, Unused; this includes a serial that has only invalid-serial records.
        SQLite::Statement find(
            db_,
            "SELECT MAX(outcome = 'succeeded') FROM records WHERE serial_key = ? "
            "AND outcome != 'invalid-serial'");
        std::vector<SerialMark> marks;
        for (const std::string& serial : serials) {
            find.bind(1, PoolKey(serial));
            // An aggregate without GROUP BY gives one row even when nothing matches, so the result
            // of the step needs no check.
            find.executeStep();
            const SQLite::Column best = find.getColumn(0);
            marks.push_back(best.isNull()        ? SerialMark::Unused
                            : best.getInt() != 0 ? SerialMark::Burnt
                                                 : SerialMark::Failed);
            find.reset();
        }
        transaction.commit();
        return marks;
    }

  private:
    // A clock given at opening wins over the store's time. Writers call this after taking the
    // write lock, so a long wait for another writer does not leave them with an old time.
    long long Now() const { return clock_ ? UnixSeconds(clock_) : StoreSeconds(path_); }

    StepContext Context(long long now, const BoxRef& box = {},
                        const std::string& reason = {}) const {
        return StepContext{claim_, bench_, operator_, box, now, reason};
    }

    // Collects the whole result before returning, so callers can update the pool through Step
    // without changing the table under a running query.
    static std::vector<PoolRow> ReadRows(SQLite::Statement& query) {
        std::vector<PoolRow> rows;
        while (query.executeStep()) {
            rows.push_back(ReadRow(query));
        }
        return rows;
    }

    // The serial is looked up by its PoolKey, the form ImportSerials stores. A caller that goes on
    // to write must already hold the write lock, or the row may be out of date by then.
    std::optional<PoolRow> Row(const std::string& serial) {
        SQLite::Statement find(
            db_, std::string("SELECT ") + kPoolColumns + " FROM pool WHERE serial = ?");
        find.bind(1, PoolKey(serial));
        if (!find.executeStep()) {
            return std::nullopt;
        }
        return ReadRow(find);
    }

    // The pool's rules applied to the row inside the caller's transaction: the row and its
    // event written when the step is allowed.
    bool Step(const PoolRow& row, PoolStep step, const StepContext& context) {
        const std::optional<StepResult> result = ApplyStep(row, step, context);
        // A refused step has written nothing yet, so the caller may still commit its transaction.
        if (!result) {
            return false;
        }
        const PoolRow& r = result->Row;
        const PoolEntry& e = r.Entry;
        SQLite::Statement update(
            db_,
            "UPDATE pool SET state = ?, bench = ?, operator = ?, address = ?, port = ?, model = ?, "
            "box_id = ?, changed = ?, reason = ?, claim = ?, reserved_at = ? WHERE serial = ?");
        update.bind(1, PoolStateName(e.State));
        update.bind(2, e.Bench);
        update.bind(3, e.Operator);
        update.bind(4, e.Box.Address);
        update.bind(5, e.Box.Port);
        update.bind(6, e.Box.Model);
        update.bind(7, e.Box.BoxId);
        update.bind(8, e.Time);
        update.bind(9, e.Reason);
        if (r.Claim.empty()) {
            update.bind(10);
        } else {
            update.bind(10, r.Claim);
        }
        // No claim time is stored as NULL, not 0: a NULL never satisfies the `reserved_at <= ?`
        // test in Expire, while a 0 would.
        if (r.ClaimedAt == 0) {
            update.bind(11);
        } else {
            update.bind(11, static_cast<int64_t>(r.ClaimedAt));
        }
        update.bind(12, e.Serial);
        update.exec();
        const PoolEventEntry& ev = result->Event;
        SQLite::Statement insert(db_, std::string("INSERT INTO pool_events (") + kPoolEventColumns +
                                          ") VALUES (?,?,?,?,?,?,?,?,?,?)");
        int at = 1;
        // The order must follow kPoolEventColumns: the six texts take places 1 to 6, the port 7,
        // the model 8, the box's identity 9 and the reason 10.
        for (const std::string* text :
             {&ev.Time, &ev.Serial, &ev.Event, &ev.Bench, &ev.Operator, &ev.Box.Address}) {
            insert.bind(at++, *text);
        }
        insert.bind(at++, ev.Box.Port);
        insert.bind(at++, ev.Box.Model);
        insert.bind(at++, ev.Box.BoxId);
        insert.bind(at, ev.Reason);
        insert.exec();
        return true;
    }

    // Reads the row first; a serial the pool does not have gives false, as a refused step does.
    bool Step(const std::string& serial, PoolStep step, const StepContext& context) {
        const std::optional<PoolRow> row = Row(serial);
        return row && Step(*row, step, context);
    }

    // One step on one serial in a transaction of its own.
    bool StepAlone(const std::string& serial, PoolStep step, const std::string& reason) {
        SQLite::Transaction transaction(db_, SQLite::TransactionBehavior::IMMEDIATE);
        const bool done = Step(serial, step, Context(Now(), {}, reason));
        transaction.commit();
        return done;
    }

    // The column name goes into the SQL text as it is, so it must be a fixed name from this class;
    // the value is bound. The latest is the one inserted last, by id, not the one with the
    // greatest time.
    std::optional<LedgerRecord> LatestSucceeded(const char* column, const std::string& value) {
        SQLite::Statement find(db_, std::string("SELECT ") + RecordColumnList() +
                                        " FROM records WHERE " + column +
                                        " = ? AND outcome = 'succeeded' ORDER BY id DESC LIMIT 1");
        find.bind(1, value);
        if (!find.executeStep()) {
            return std::nullopt;
        }
        return ReadRecord(find);
    }

    void Insert(const LedgerRecord& r) {
        const std::vector<std::string> values = RecordValues(r);
        std::string marks;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // One mark and comma for each value; the closing "?" is for serial_key. Three values
            // would give "?,?,?,?".
            marks += "?,";
        }
        SQLite::Statement insert(db_, std::string("INSERT INTO records (") + RecordColumnList() +
                                          ", serial_key) VALUES (" + marks + "?)");
        int at = 1;
        for (const std::string& value : values) {
            insert.bind(at++, value);
        }
        insert.bind(at, PoolKey(r.Serial));
        insert.exec();
    }

    // Expires the lapsed reservations of every ledger on this file, not just its own, and counts
    // the steps the rules allowed. The limit is inclusive: a reservation exactly
    // kReservationLifetime old is already expired.
    int Expire(long long now) {
        SQLite::Statement find(db_, std::string("SELECT ") + kPoolColumns +
                                        " FROM pool WHERE state = 'reserved' AND reserved_at <= ? "
                                        "ORDER BY id");
        find.bind(1,
                  static_cast<int64_t>(now - std::chrono::seconds(kReservationLifetime).count()));
        int expired = 0;
        for (const PoolRow& row : ReadRows(find)) {
            expired += Step(row, PoolStep::Expire, Context(now)) ? 1 : 0;
        }
        return expired;
    }

    // Switching to WAL needs a moment without other connections; one that opens at the same
    // time as another may be told the file is busy without the busy handler being asked.
    void SetWriteAheadLog() {
        for (int attempt = 0;; ++attempt) {
            try {
                db_.exec("PRAGMA journal_mode=WAL");
                return;
            } catch (const SQLite::Exception&) {
                // Attempts 0 to 49 each sleep 20 ms after failing, about one second in all; when
                // the 51st try fails too, its error leaves the constructor and the ledger does not
                // open.
                if (attempt == 50) {
                    throw;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }

    SQLite::Database db_;
    std::string path_;
    Clock clock_;
    // Stays the same for the life of the object: a reservation is checked against it later, and a
    // lease can be dropped only with it.
    std::string claim_;
};

}  // namespace

// Creates the file when there is none. An empty clock makes the ledger take its time from
// StoreSeconds.
std::unique_ptr<Ledger> OpenSqliteLedger(const std::string& path, Clock clock) {
    return std::make_unique<SqliteLedger>(path, std::move(clock));
}

}  // namespace quenlor::ledger
