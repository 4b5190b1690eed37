#pragma once
// Where a burn's serial comes from and what the burn's outcome does to the ledger and the pool:
// one path for the window, the command line and the batch. A serial that may sit on a box is
// never handed to another box: it is marked sent before its first line goes out, and a failure
// after that holds it for its box instead of freeing it.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "burn/write_command.h"
#include "ledger/ledger.h"
#include "ledger/ledger_lookup.h"

namespace quenlor::ledger {

inline constexpr const char* kMsgNotRecorded = "本次烧写未记录";
inline constexpr const char* kMsgClaimLost = "串号预留已失效 (已被其他工位取用), 未烧写";
inline constexpr const char* kMsgNotThisBox =
    "串号已绑定另一台机顶盒 (或机顶盒未报硬件标识), 未烧写";
inline constexpr const char* kMsgRetired = "串号已作废, 未烧写";
inline constexpr const char* kMsgBusyElsewhere = "该机顶盒正在另一处烧写, 未烧写";
inline constexpr const char* kMsgLedgerUnavailable = "烧写记录不可用";
// Followed by the ledger's own error.
inline constexpr const char* kMsgPoolUnavailableNotBurnt = "串号池不可用, 未烧写: ";

// The lease that keeps two burns off one box, in any processes on any benches: the box's
// hardware identity, or where it gave none, its address on this bench.
std::string LeaseKey(const std::string& boxId, const std::string& address,
                     const std::string& bench);
// Gives this ledger's lease on the key back; a ledger that cannot be reached lets it lapse.
void GiveBackLease(Ledger& ledger, const std::string& key);

// Why the pool refused to send a serial in this state (MarkSent's false): burnt, held or sent for
// another box (or the box gave no identity to tell), retired, or the claim lost.
std::string NotSentText(PoolState state);

// The serial for the box from the pool: the one held for that box (by its BoxId) first (a retry
// gives it the identity it already half has), else the next free one that no record shows
// burnt. Nothing when the pool has none. Throws LedgerError.
std::optional<std::string> TakeForBox(Ledger& ledger, const BoxRef& box);

// The box a burn of this model at this address reaches: its recipe's port, the model's name.
BoxRef BoxFor(const std::string& address, int modelIndex);

// "串号正在使用: 工位 B · 机顶盒 A" for a serial reserved, sent or held elsewhere.
std::string InUseText(const PoolEntry& holder);

// The burn's hook that marks the serial sent just before its first carrying line; it stops the
// burn (nothing carrying sent) when the mark cannot be written or the serial is no longer this
// ledger's. A ledger threads share is given as its LockedLedger.
BeforeFirstCarrying MarkSentHook(Ledger& ledger, std::string serial, BoxRef box);

// "该机顶盒已有串号 S (TIME · BENCH)": a box that already holds a serial recorded as burnt, its
// time as the operator's clock reads it.
std::string AlreadyBurntText(const LedgerRecord& earlier, const TimeText& timeText = LocalTimeText);

// The succeeded record of the serial a box was found to hold, set by the guard below when it
// stopped a burn for it.
using AlreadyBurnt = std::shared_ptr<std::optional<LedgerRecord>>;

// A box holding the serial of a record made for another box (by their hardware identities):
// one of two boxes that share an identity, as a clone of an image that carried it, not a box
// burnt before.
bool IsDuplicate(const LedgerRecord& earlier, const std::string& boxId);
// "串号重复: 与机顶盒 A (ID) 相同, 串号 S".
std::string DuplicateText(const LedgerRecord& earlier);

// "机顶盒上已有池中串号 P, 不是为它保留的待处理串号 S, ...": a serial held for the address
// met a box holding another serial of the pool.
std::string OtherPoolSerialText(const std::string& present, const std::string& held);

// As MarkSentHook, after a look at what the box holds: a box that already holds another serial
// the ledger records as succeeded, or whose hardware identity a succeeded record names (a
// family that cannot be read too), is not burnt again unasked. Then the hook stops the burn
// (its reason AlreadyBurntText, or DuplicateText for a box holding a serial recorded for
// another box) and `alreadyBurnt` gets that record; with `allowOverwrite` it goes on, and the
// burn's record names what it wrote over. Before anything is sent the hook takes the box's
// lease (LeaseKey); a box another burn holds is refused (kMsgBusyElsewhere). The lease is given
// back with the burn's record (RecordOrSpool), or here when the hook stops the burn.
// A serial held for the address is burnt only into a box holding it or nothing of the pool
// (OtherPoolSerialText otherwise, overwrite or not).
BeforeFirstCarrying GuardedSentHook(Ledger& ledger, std::string serial, BoxRef box,
                                    bool allowOverwrite, AlreadyBurnt alreadyBurnt);

// What a burn's outcome does to its serial: burnt on success; free again when nothing carrying
// it was sent; else held for the box, whatever the read-back found (a field read back empty
// does not prove the box kept nothing: only the operator frees a serial that was sent).
PoolChange ChangeFor(const WriteResult& result);

// Keeps the lease GuardedSentHook took while the burn goes on: a slow box (up to adb's 20 s a
// line, and the read-back's lines) can outlast a lease, and another burn must not start on it
// then. Takes the lease again at most every `every`; one a crash left behind still lapses.
WhileCarrying LeaseKeeper(Ledger& ledger, std::string address,
                          std::chrono::steady_clock::duration every = kLeaseLifetime / 4);

// The record of a burn, its pool change and who made it.
RecordChange BurnRecordChange(const WriteRequest& request, const WriteResult& result,
                              const Ledger& ledger, std::chrono::system_clock::time_point time,
                              bool reuse);

// Gives back the leases the burns of these records took (see GuardedSentHook).
void DropLeases(Ledger& ledger, const std::vector<RecordChange>& records);

struct RecordResult {
    bool Recorded = false;  // in the ledger now
    bool Spooled = false;   // kept in the spool for the next open
    std::string Error;      // why the ledger refused, one line
};

// Adds the records with their changes in one transaction; when the ledger is missing or
// refuses, keeps them in the spool (on the disk before this returns) for the next open, unless
// no spool is given (empty `spoolPath`). Gives
// back the leases of the records' boxes (a spooled one lapses by itself).
RecordResult RecordOrSpool(Ledger* ledger, const std::vector<RecordChange>& records,
                           const std::string& spoolPath);

}  // namespace quenlor::ledger
