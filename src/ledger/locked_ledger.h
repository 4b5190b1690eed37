#pragma once
// A ledger shared by threads that call it on their own: every call runs under its one lock, and
// work that must not be come between (a spool's replay, a group of records) runs under it too,
// through WithLock. The backends are not safe to call from two threads at once. Wherever a
// ledger is shared, this is its only lock: a ledger given as one already is never wrapped again.
#include <mutex>
#include <optional>

#include "ledger/ledger.h"

namespace quenlor::ledger {

class LockedLedger final : public Ledger {
  public:
    // `inner` must outlive this object. The records made through it (a batch's, a station's)
    // are by the inner ledger's bench and operator.
    explicit LockedLedger(Ledger& inner) : inner_(inner) {
        bench_ = inner.Bench();
        operator_ = inner.Operator();
    }
    LockedLedger(const LockedLedger&) = delete;
    LockedLedger& operator=(const LockedLedger&) = delete;

    // Runs `calls(inner)` under the lock: calls no other thread comes between. They go to the
    // inner ledger given, never back to this object (the lock is not taken twice).
    template <typename F>
    auto WithLock(F&& calls) {
        const std::lock_guard lock(mutex_);
        return calls(inner_);
    }

    void AddRecords(const std::vector<RecordChange>& records) override;
    PoolImport ImportSerials(const std::vector<std::string>& serials) override;
    std::vector<std::string> ReserveSeveral(int count) override;
    std::optional<std::string> ReserveHeld(const BoxRef& box) override;
    SerialClaim ClaimSerial(const std::string& serial, const BoxRef& box) override;
    bool MarkSent(const std::string& serial, const BoxRef& box) override;
    void MarkBurnt(const std::string& serial) override;
    void Release(const std::string& serial) override;
    int ExpireReservations() override;
    PoolCounts Counts() override;
    std::vector<PoolEntry> Held() override;
    bool ReleaseHeld(const std::string& serial, const std::string& reason) override;
    bool Retire(const std::string& serial, const std::string& reason) override;
    std::vector<std::optional<PoolEntry>> PoolEntries(
        const std::vector<std::string>& serials) override;
    std::vector<PoolEventEntry> PoolEvents(const std::string& serial) override;
    bool TakeLease(const std::string& key) override;
    void DropLease(const std::string& key) override;
    void SetParty(const std::string& bench, const std::string& operatorName) override;
    std::optional<LedgerRecord> FindSucceeded(const std::string& serial) override;
    std::optional<LedgerRecord> FindSucceededForBox(const std::string& boxId) override;
    std::vector<LedgerRecord> RecordsSince(const std::string& since) override;
    std::vector<SerialMark> Marks(const std::vector<std::string>& serials) override;

  private:
    Ledger& inner_;
    std::mutex mutex_;
};

// The ledger as threads share it: itself when it is a LockedLedger already, else `own` made
// around it.
LockedLedger& Shared(Ledger& ledger, std::optional<LockedLedger>& own);

}  // namespace quenlor::ledger
