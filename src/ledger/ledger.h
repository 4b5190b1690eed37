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

// A reservation older than this belongs to a burn that never finished (its process died).
inline constexpr std::chrono::minutes kReservationLifetime{10};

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
    std::string Outcome;       // succeeded, failed, invalid-serial
    std::string Verification;  // verified, mismatch, unverifiable, off
    std::string Detail;        // the operator's second line
    bool Reuse = false;        // the operator allowed burning a serial burnt before

    bool operator==(const LedgerRecord&) const = default;
};

struct PoolImport {
    int Added = 0;
    int Already = 0;
};

struct PoolCounts {
    long long Free = 0;
    long long Reserved = 0;
    long long Burnt = 0;
};

// What the records say of one serial: burnt once with success, only failed, or never tried.
enum class SerialMark { Unused, Burnt, Failed };

// What a record's burn does to its serial in the pool, in the record's own transaction.
enum class PoolChange {
    None,
    MarkBurnt,  // as MarkBurnt below
    Release,    // as Release below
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
    virtual PoolImport ImportSerials(const std::vector<std::string>& serials) = 0;
    // Takes the first free serial in import order, atomically across processes, after
    // returning reservations older than kReservationLifetime to free. Nothing when none is free.
    std::optional<std::string> ReserveNext() {
        std::vector<std::string> taken = ReserveSeveral(1);
        return taken.empty() ? std::nullopt : std::optional<std::string>(std::move(taken[0]));
    }
    // As ReserveNext, up to `count` serials in one transaction (one flush to disk), in import
    // order; fewer when fewer are free.
    virtual std::vector<std::string> ReserveSeveral(int count) = 0;
    // A serial that reached a box leaves the pool for good, whatever its state was.
    virtual void MarkBurnt(const std::string& serial) = 0;
    // A reserved serial whose burn failed is free again; a burnt one stays burnt.
    virtual void Release(const std::string& serial) = 0;
    // Returns reservations older than kReservationLifetime to free; how many.
    virtual int ExpireReservations() = 0;
    virtual PoolCounts Counts() = 0;
    // Every backend keeps one (the Windows journal too); a ledger without a pool answers false
    // and throws from the pool calls, and callers refuse it plainly.
    virtual bool HasPool() const { return true; }

    // The latest succeeded record of the serial, compared without letter case.
    virtual std::optional<LedgerRecord> FindSucceeded(const std::string& serial) = 0;
    // Records whose time is at or after `since` (an ISO 8601 prefix; empty: all), oldest first.
    virtual std::vector<LedgerRecord> RecordsSince(const std::string& since) = 0;
    // One mark per serial, in the order given.
    virtual std::vector<SerialMark> Marks(const std::vector<std::string>& serials) = 0;
};

// Opens (and on first use creates) the ledger at the location. Throws LedgerError.
std::unique_ptr<Ledger> OpenLedger(const std::string& location, Clock clock = {});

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
