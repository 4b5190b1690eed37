#pragma once
// The burn ledger: a record of every burn attempt and the pool of serials to burn. One
// interface; the location's form picks the backend (a file path: SQLite, a postgresql:// URL:
// PostgreSQL; on Windows an append-only journal file). Records are only ever added.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quenlor::ledger {

// Every failure to open, read or write the ledger; what() is one line for the operator.
class LedgerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using Clock = std::function<std::chrono::system_clock::time_point()>;

// A reservation older than this, never sent to a box, belongs to a burn that never started its
// writes (its process died). Measured on the store's clock, never a bench's.
inline constexpr std::chrono::minutes kReservationLifetime{10};
// A box's lease lapses this long after it was last taken (or taken again), on the store's clock.
inline constexpr std::chrono::minutes kLeaseLifetime{2};

inline constexpr const char* kOutcomeSucceeded = "succeeded";
inline constexpr const char* kOutcomeFailed = "failed";
inline constexpr const char* kOutcomeInvalidSerial = "invalid-serial";

struct LedgerRecord {
    std::string Time;  // UTC, ISO 8601: 2026-12-15T09:22:44Z
    std::string Bench;
    std::string Address;
    int Port = 0;
    std::string Model;
    int Recipe = 0;
    std::string Serial;  // as burnt
    std::string Mac;
    std::string Outcome;           // succeeded, failed, invalid-serial
    std::string Verification;      // verified, mismatch, unverifiable, off
    std::string Detail;            // the operator's second line
    bool Reuse = false;            // the operator allowed burning a serial burnt before
    std::string Operator{};        // settings' Operator, else the login name
    std::string PreviousSerial{};  // what the box held before the first write, where readable
    std::string PreviousMac{};
    std::string BoxId{};  // the box's hardware identity as read, lower case; empty: none given

    bool operator==(const LedgerRecord&) const = default;
};

struct PoolImport {
    int Added = 0;
    int Already = 0;
    int MacClash = 0;  // refused: its MAC is the MAC of a serial already in the pool or the list
    int BadMac = 0;    // refused: its MAC is broadcast, all zero or multicast (see IsUsableMac)
};

struct PoolCounts {
    long long Free = 0;
    long long Reserved = 0;  // taken for a burn that has sent nothing yet
    long long Held = 0;  // may sit on a box: sent by a burn under way, or left by one that failed
    long long Burnt = 0;
    long long Retired = 0;
};

// Where a serial is in the pool. Sent and held serials may sit on a box: they never return to
// free by themselves, only by the operator's release.
enum class PoolState { Free, Reserved, Sent, Held, Burnt, Retired };

// "free", "reserved", "sent", "held", "burnt", "retired".
const char* PoolStateName(PoolState state);

// The box a serial is bound to. A box is known by BoxId alone (its eMMC CID or SoC serial, lower
// case, compared exactly); address, port and model say where it stood, for the operator.
// Rows from before box identities have an empty BoxId: they are handed to no box by themselves.
struct BoxRef {
    std::string Address;
    int Port = 0;
    std::string Model;
    std::string BoxId{};  // empty: the box gave none

    bool operator==(const BoxRef&) const = default;
};

// One serial of the pool with whom it is bound to.
struct PoolEntry {
    std::string Serial;
    PoolState State = PoolState::Free;
    std::string Bench;     // the bench that took it
    std::string Operator;  // who took it, or who released or retired it
    BoxRef Box;            // sent and held serials: the box it went to
    std::string Time;      // UTC ISO 8601, the store's clock: its last change
    std::string Reason;    // held: why the burn failed; released or retired: the operator's reason

    bool operator==(const PoolEntry&) const = default;
};

// One change of a serial in the pool, as the ledger keeps it: the store's time, what happened
// (PoolEventName), who made it, the box the serial is bound to after it and the reason.
struct PoolEventEntry {
    std::string Time;
    std::string Serial;
    std::string Event;
    std::string Bench;
    std::string Operator;
    BoxRef Box;
    std::string Reason;

    bool operator==(const PoolEventEntry&) const = default;
};

// What asking for one given serial (typed or picked by the operator) found.
struct SerialClaim {
    enum class Result {
        NotInPool,  // not a pool serial: burnt on the operator's word, recorded as before
        Claimed,    // reserved for this burn (it was free, or held for this very box)
        InUse,      // reserved, sent or held elsewhere: Holder says by whom
        Burnt,      // burnt before: the records tell when (reuse is the operator's call)
        Retired,    // taken out of the pool for good
    };
    Result Outcome = Result::NotInPool;
    PoolEntry Holder;
};

// What the records say of one serial: burnt once with success, only failed, or never tried.
enum class SerialMark { Unused, Burnt, Failed };

// What a record's burn does to its serial in the pool, in the record's own transaction.
enum class PoolChange {
    None,
    MarkBurnt,  // the burn succeeded: as MarkBurnt below
    Release,    // the burn failed before anything carrying the serial was sent: as Release below
    Hold,       // the burn failed after the serial was sent: held for the box, with the reason,
                // whatever the read-back found (only the operator frees a serial that was sent)
};

// A record with what its burn does to its serial.
struct RecordChange {
    LedgerRecord Record;
    PoolChange Change = PoolChange::None;
};

class Ledger {
  public:
    virtual ~Ledger() = default;

    // One transaction: the record, and the pool change for its serial.
    void AddRecord(const LedgerRecord& record, PoolChange change = PoolChange::None) {
        AddRecords({{record, change}});
    }
    // One transaction for them all (one flush to disk): every record with its pool change is
    // kept, or none is.
    virtual void AddRecords(const std::vector<RecordChange>& records) = 0;

    // Serials already checked and upper-cased (see PoolKey), in import order; one already in
    // the pool, or earlier in the list, counts as already there.
    // A serial whose MAC (its last twelve digits) equals that of one already in the pool, or
    // earlier in the list, is refused and counted as a clash: two boxes would share a MAC.
    virtual PoolImport ImportSerials(const std::vector<std::string>& serials) = 0;
    // Takes the first free serial in import order, atomically across processes, after
    // returning reservations older than kReservationLifetime (never sent) to free. Nothing when
    // none is free.
    std::optional<std::string> ReserveNext() {
        std::vector<std::string> taken = ReserveSeveral(1);
        return taken.empty() ? std::nullopt : std::optional<std::string>(std::move(taken[0]));
    }
    // As ReserveNext, up to `count` serials in one transaction (one flush to disk), in import
    // order; fewer when fewer are free.
    virtual std::vector<std::string> ReserveSeveral(int count) = 0;
    // The serial held for this box (by box.BoxId alone: a burn of it failed after sending it, or
    // its burn died after sending it), taken for a retry by this burn; nothing when none is held
    // for it, another burn has it now, or the box has no BoxId. Rows from before box identities
    // are never handed out by this.
    virtual std::optional<std::string> ReserveHeld(const BoxRef& box) = 0;
    // The operator's own serial for this box: taken as ReserveNext would take it when free, or
    // when held for this very box (the same non-empty BoxId); otherwise what holds it.
    virtual SerialClaim ClaimSerial(const std::string& serial, const BoxRef& box) = 0;
    // Just before the first line carrying the serial goes to the box, in a transaction of its
    // own: from now on the serial may sit on that box, and is bound to box.BoxId. False when the
    // serial may not go to it: retired, bound to another box, burnt (but into this very box, by
    // its BoxId: the operator's reuse), or no longer this ledger's (its reservation expired, or
    // another bench took it since): the burn must not start with it. A serial not in the pool is
    // left alone (true).
    virtual bool MarkSent(const std::string& serial, const BoxRef& box) = 0;
    // A serial that reached a box leaves the pool for good, whatever its state was.
    virtual void MarkBurnt(const std::string& serial) = 0;
    // A serial taken by this ledger whose burn sent nothing: a reserved one is free again, a
    // held one taken for a retry is held again; any other state stays.
    virtual void Release(const std::string& serial) = 0;
    // Returns reservations older than kReservationLifetime (never sent) to free; how many.
    virtual int ExpireReservations() = 0;
    virtual PoolCounts Counts() = 0;
    // Sent and held serials, in import order.
    virtual std::vector<PoolEntry> Held() = 0;
    // The operator's word on a held (or sent) serial: back to free after checking the box, or
    // out of the pool for good. Recorded with the reason and the operator. False when the serial
    // is not held.
    virtual bool ReleaseHeld(const std::string& serial, const std::string& reason) = 0;
    virtual bool Retire(const std::string& serial, const std::string& reason) = 0;
    // A lease on one box (key: its BoxId, else its address and the bench), so that two burns,
    // in any processes on any benches, never work on one box at once: true when this ledger
    // object holds it now (taken, or taken again to keep it); false while another one holds it.
    // It lapses kLeaseLifetime after it was last taken.
    virtual bool TakeLease(const std::string& key) = 0;
    // Gives this ledger object's lease back; another's is left alone.
    virtual void DropLease(const std::string& key) = 0;

    // What the pool holds of each serial (nothing for one not in the pool), in the order given.
    virtual std::vector<std::optional<PoolEntry>> PoolEntries(
        const std::vector<std::string>& serials) = 0;
    // The serial's changes in the pool, oldest first.
    virtual std::vector<PoolEventEntry> PoolEvents(const std::string& serial) = 0;

    // The latest succeeded record of the serial, compared without letter case.
    virtual std::optional<LedgerRecord> FindSucceeded(const std::string& serial) = 0;
    // The latest succeeded record of a burn into the box with this BoxId; nothing for an empty
    // one.
    virtual std::optional<LedgerRecord> FindSucceededForBox(const std::string& boxId) = 0;
    // Records whose time is at or after `since` (an ISO 8601 prefix; empty: all), oldest first.
    virtual std::vector<LedgerRecord> RecordsSince(const std::string& since) = 0;
    // One mark per serial, in the order given.
    virtual std::vector<SerialMark> Marks(const std::vector<std::string>& serials) = 0;
    // What the pool says of each serial (nothing for one not in the pool), in the order given.
    std::vector<std::optional<PoolState>> PoolStates(const std::vector<std::string>& serials) {
        std::vector<std::optional<PoolState>> states;
        for (const std::optional<PoolEntry>& entry : PoolEntries(serials)) {
            states.push_back(entry ? std::optional<PoolState>(entry->State) : std::nullopt);
        }
        return states;
    }

    // Who this ledger's reservations, sends and pool events are by. Set once, before use.
    virtual void SetParty(const std::string& bench, const std::string& operatorName) {
        bench_ = bench;
        operator_ = operatorName;
    }
    const std::string& Bench() const { return bench_; }
    const std::string& Operator() const { return operator_; }

  protected:
    std::string bench_;
    std::string operator_;
};

// How long a PostgreSQL session waits before it gives up, in milliseconds (0: no limit):
// another session's lock, one statement, a transaction left open and idle. Settings keys
// LedgerLockTimeoutMs, LedgerStatementTimeoutMs and LedgerIdleTimeoutMs.
struct ServerLimits {
    int LockTimeoutMs = 5000;
    int StatementTimeoutMs = 15000;
    int IdleInTransactionMs = 30000;
};

struct OpenOptions {
    // A ledger file that does not exist yet: made (pool import, --create, tests), or refused
    // with kMsgNoLedger so that a typo never becomes an empty ledger. A server's tables are
    // made by whoever may create them (the owner's first open), whatever this says.
    bool Create = true;
    ServerLimits Limits{};
    // A server on another computer whose certificate libpq does not check is refused.
    bool RequireVerifiedTls = false;
};

// Opens (and, as the options allow, creates or brings up to this version) the ledger at the
// location. `clock` stands in for the store's clock in tests (SQLite and the journal: the
// file's host, read off a file's modification time; PostgreSQL always uses its server's
// now()). Throws LedgerError.
std::unique_ptr<Ledger> OpenLedger(const std::string& location, Clock clock = {},
                                   const OpenOptions& options = {});

// The MAC part of a pool serial, as the clash check compares it: its last twelve digits.
std::string MacKey(const std::string& serial);
// False for a MAC key (twelve hex digits) that no box may carry: broadcast (all F), all zero,
// or multicast (the first octet's low bit set); and for anything that is no MAC key.
bool IsUsableMac(const std::string& macKey);

// A token unique to this ledger object among every bench's: marks the reservations it takes.
std::string NewClaimToken();

// The serials of pool rows (id, serial) in id order: the order a backend returns the rows an
// update took is not the pool's.
std::vector<std::string> InIdOrder(std::vector<std::pair<long long, std::string>> rows);

// The serial as the pool and the reuse check compare it: upper-case.
std::string PoolKey(const std::string& serial);

// The clock's time (the system's when none is given) in seconds since 1970.
long long UnixSeconds(const Clock& clock);

// "2026-12-15T09:22:44Z".
std::string FormatUtcTime(std::chrono::system_clock::time_point time);

// True for "YYYY-MM-DD", optionally followed by "THH:MM" and ":SS" and "Z": what --since takes.
bool IsSinceDate(const std::string& text);

}  // namespace quenlor::ledger
