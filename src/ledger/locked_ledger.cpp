/*
 * Serialises access to one inner ledger: each override takes mutex_, forwards its arguments and
 * returns the inner result, and the lock is released on return or when the inner call throws.
 * WithLock uses the same mutex, which is not recursive, so calling one of these methods from
 * inside WithLock's callback would lock it twice. Shared makes sure that a ledger already wrapped
 * keeps its one lock.
 */
#include "ledger/locked_ledger.h"

namespace quenlor::ledger {

// The result refers either to `ledger` itself or to the object inside `own`, so both must outlive
// its use. Calling again with the same `own` and an unwrapped ledger destroys the earlier wrapper,
// and references to it dangle.
LockedLedger& Shared(Ledger& ledger, std::optional<LockedLedger>& own) {
    if (auto* locked = dynamic_cast<LockedLedger*>(&ledger)) {
        return *locked;
    }
    return own.emplace(ledger);
}

void LockedLedger::AddRecords(const std::vector<RecordChange>& records) {
    const std::lock_guard lock(mutex_);
    inner_.AddRecords(records);
}

PoolImport LockedLedger::ImportSerials(const std::vector<std::string>& serials) {
    const std::lock_guard lock(mutex_);
    return inner_.ImportSerials(serials);
}

std::vector<std::string> LockedLedger::ReserveSeveral(int count) {
    const std::lock_guard lock(mutex_);
    return inner_.ReserveSeveral(count);
}

void LockedLedger::MarkBurnt(const std::string& serial) {
    const std::lock_guard lock(mutex_);
    inner_.MarkBurnt(serial);
}

void LockedLedger::Release(const std::string& serial) {
    const std::lock_guard lock(mutex_);
    inner_.Release(serial);
}

int LockedLedger::ExpireReservations() {
    const std::lock_guard lock(mutex_);
    return inner_.ExpireReservations();
}

PoolCounts LockedLedger::Counts() {
    const std::lock_guard lock(mutex_);
    return inner_.Counts();
}

std::optional<LedgerRecord> LockedLedger::FindSucceeded(const std::string& serial) {
    const std::lock_guard lock(mutex_);
    return inner_.FindSucceeded(serial);
}

// The lock is held for the whole inner query, so a long one makes every other thread's call wait.
std::vector<LedgerRecord> LockedLedger::RecordsSince(const std::string& since) {
    const std::lock_guard lock(mutex_);
    return inner_.RecordsSince(since);
}

std::vector<SerialMark> LockedLedger::Marks(const std::vector<std::string>& serials) {
    const std::lock_guard lock(mutex_);
    return inner_.Marks(serials);
}

}  // namespace quenlor::ledger

namespace quenlor::ledger {

std::optional<std::string> LockedLedger::ReserveHeld(const BoxRef& box) {
    const std::lock_guard lock(mutex_);
    return inner_.ReserveHeld(box);
}

// One call is one locked unit. A claim and the MarkSent after it are two, and another thread's
// call may run between them unless both go through WithLock.
SerialClaim LockedLedger::ClaimSerial(const std::string& serial, const BoxRef& box) {
    const std::lock_guard lock(mutex_);
    return inner_.ClaimSerial(serial, box);
}

bool LockedLedger::MarkSent(const std::string& serial, const BoxRef& box) {
    const std::lock_guard lock(mutex_);
    return inner_.MarkSent(serial, box);
}

// The list is a copy, and another thread may change the pool as soon as the lock is released.
std::vector<PoolEntry> LockedLedger::Held() {
    const std::lock_guard lock(mutex_);
    return inner_.Held();
}

bool LockedLedger::ReleaseHeld(const std::string& serial, const std::string& reason) {
    const std::lock_guard lock(mutex_);
    return inner_.ReleaseHeld(serial, reason);
}

bool LockedLedger::Retire(const std::string& serial, const std::string& reason) {
    const std::lock_guard lock(mutex_);
    return inner_.Retire(serial, reason);
}

std::vector<std::optional<PoolEntry>> LockedLedger::PoolEntries(
    const std::vector<std::string>& serials) {
    const std::lock_guard lock(mutex_);
    return inner_.PoolEntries(serials);
}

std::vector<PoolEventEntry> LockedLedger::PoolEvents(const std::string& serial) {
    const std::lock_guard lock(mutex_);
    return inner_.PoolEvents(serial);
}

std::optional<LedgerRecord> LockedLedger::FindSucceededForBox(const std::string& boxId) {
    const std::lock_guard lock(mutex_);
    return inner_.FindSucceededForBox(boxId);
}

bool LockedLedger::TakeLease(const std::string& key) {
    const std::lock_guard lock(mutex_);
    return inner_.TakeLease(key);
}

void LockedLedger::DropLease(const std::string& key) {
    const std::lock_guard lock(mutex_);
    inner_.DropLease(key);
}

// The constructor copied bench and operator from the inner ledger, so a change has to reach both
// objects. The inner one goes first: if it throws, this object's party stays as it was.
void LockedLedger::SetParty(const std::string& bench, const std::string& operatorName) {
    const std::lock_guard lock(mutex_);
    inner_.SetParty(bench, operatorName);
    Ledger::SetParty(bench, operatorName);
}

}  // namespace quenlor::ledger
