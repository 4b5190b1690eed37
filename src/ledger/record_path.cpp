#include "ledger/record_path.h"

#include "burn/model_table.h"
#include "burn/recipes.h"
#include "ledger/burn_record.h"
#include "ledger/record_spool.h"

namespace quenlor::ledger {

std::optional<std::string> TakeForBox(Ledger& ledger, const BoxRef& box) {
    if (std::optional<std::string> held = ledger.ReserveHeld(box)) {
        return held;
    }
    return ReserveUnburnt(ledger);
}

BoxRef BoxFor(const std::string& address, int modelIndex) {
    return BoxRef{address, RecipePort(RecipeForModel(modelIndex)),
                  std::string(ModelNameOf(modelIndex))};
}

std::string InUseText(const PoolEntry& holder) {
    std::string box = holder.Box.Address.empty()
                          ? std::string("未定")
                          : holder.Box.Address + ":" + std::to_string(holder.Box.Port);
    return "串号正在使用: 工位 " + (holder.Bench.empty() ? std::string("未知") : holder.Bench) +
           " · 机顶盒 " + box;
}

std::string LeaseKey(const std::string& boxId, const std::string& address,
                     const std::string& bench) {
    return boxId.empty() ? "address:" + address + "@" + bench : "box:" + boxId;
}

BeforeFirstCarrying MarkSentHook(Ledger& ledger, std::string serial, BoxRef box) {
    return [&ledger, serial = std::move(serial),
            box = std::move(box)](const PresentIdentity& present) -> std::string {
        // Bound to the box the first carrying line goes to, as read just now: whatever stood at
        // the address when the serial was taken may have been swapped since.
        BoxRef reached = box;
        reached.BoxId = present.BoxId;
        try {
            if (ledger.MarkSent(serial, reached)) {
                return {};
            }
            const std::vector<std::optional<PoolState>> states = ledger.PoolStates({serial});
            return states.empty() || !states[0] ? std::string(kMsgClaimLost)
                                                : NotSentText(*states[0]);
        } catch (const LedgerError& e) {
            return kMsgPoolUnavailableNotBurnt + std::string(e.what());
        }
    };
}

std::string NotSentText(PoolState state) {
    switch (state) {
        case PoolState::Burnt:
        case PoolState::Sent:
        case PoolState::Held:
            return kMsgNotThisBox;
        case PoolState::Retired:
            return kMsgRetired;
        case PoolState::Free:
        case PoolState::Reserved:
            break;
    }
    return kMsgClaimLost;
}

std::string AlreadyBurntText(const LedgerRecord& earlier, const TimeText& timeText) {
    return "该机顶盒已有串号 " + earlier.Serial + " (" + timeText(earlier.Time) + " · " +
           earlier.Bench + ")";
}

std::string OtherPoolSerialText(const std::string& present, const std::string& held) {
    return "机顶盒上已有池中串号 " + present + ", 不是为它保留的待处理串号 " + held +
           ", 未烧写 (请核对机顶盒后释放或作废)";
}

bool IsDuplicate(const LedgerRecord& earlier, const std::string& boxId) {
    return !earlier.BoxId.empty() && !boxId.empty() && earlier.BoxId != boxId;
}

std::string DuplicateText(const LedgerRecord& earlier) {
    return "串号重复: 与机顶盒 " + earlier.Address + " (" + earlier.BoxId + ") 相同, 串号 " +
           earlier.Serial;
}

namespace {

// What stops the burn before its first carrying line, or nothing.
std::optional<std::string> RefusalFor(Ledger& ledger, const std::string& serial,
                                      const PresentIdentity& present, bool allowOverwrite,
                                      std::optional<LedgerRecord>& alreadyBurnt) {
    // The box itself burnt before, whatever its family lets be read back: a record names its
    // hardware identity. Its own serial again is a retry (or the operator's reuse).
    if (!allowOverwrite && !present.BoxId.empty()) {
        if (std::optional<LedgerRecord> earlier = ledger.FindSucceededForBox(present.BoxId);
            earlier && PoolKey(earlier->Serial) != PoolKey(serial)) {
            alreadyBurnt = earlier;
            return AlreadyBurntText(*earlier);
        }
    }
    // Nothing readable, nothing there, or the box's own serial burnt again (a retry of a held
    // serial): nothing more to weigh.
    if (!present.Readable || present.Serial.empty() || PoolKey(present.Serial) == PoolKey(serial)) {
        return std::nullopt;
    }
    if (!allowOverwrite) {
        if (std::optional<LedgerRecord> earlier = ledger.FindSucceeded(present.Serial)) {
            alreadyBurnt = earlier;
            // Recorded for another box: this one is a copy of that identity, not burnt before.
            return IsDuplicate(*earlier, present.BoxId) ? DuplicateText(*earlier)
                                                        : AlreadyBurntText(*earlier);
        }
    }
    // A serial held for this address may only go to the box that half has it: one holding
    // another serial of the pool is another box now at that address, and the held serial may
    // still sit on the first one. Overwriting does not change that.
    const std::vector<std::optional<PoolState>> states =
        ledger.PoolStates({serial, present.Serial});
    if (states.size() == 2 && states[0] == PoolState::Held && states[1].has_value()) {
        return OtherPoolSerialText(present.Serial, serial);
    }
    return std::nullopt;
}

}  // namespace

BeforeFirstCarrying GuardedSentHook(Ledger& ledger, std::string serial, BoxRef box,
                                    bool allowOverwrite, AlreadyBurnt alreadyBurnt) {
    BeforeFirstCarrying mark = MarkSentHook(ledger, serial, box);
    return [&ledger, serial = std::move(serial), address = box.Address, allowOverwrite,
            alreadyBurnt, mark = std::move(mark)](const PresentIdentity& present) -> std::string {
        const std::string lease = LeaseKey(present.BoxId, address, ledger.Bench());
        // Each call on its own under a shared ledger's lock: once the lease is this burn's, no
        // other burn in any process acts on the box, so nothing between the looks can change
        // what they find of it.
        bool busyElsewhere = false;  // the lease is another burn's: not ours to give back
        std::string refusal = [&]() -> std::string {
            try {
                if (!ledger.TakeLease(lease)) {
                    busyElsewhere = true;
                    return kMsgBusyElsewhere;
                }
                std::optional<std::string> found =
                    RefusalFor(ledger, serial, present, allowOverwrite, *alreadyBurnt);
                return found ? *found : std::string{};
            } catch (const LedgerError& e) {
                return kMsgPoolUnavailableNotBurnt + std::string(e.what());
            }
        }();
        if (refusal.empty()) {
            refusal = mark(present);
        }
        if (!refusal.empty() && !busyElsewhere) {
            GiveBackLease(ledger, lease);
        }
        return refusal;
    };
}

WhileCarrying LeaseKeeper(Ledger& ledger, std::string address,
                          std::chrono::steady_clock::duration every) {
    return [&ledger, address = std::move(address), every,
            last = std::chrono::steady_clock::now()](const PresentIdentity& present) mutable {
        const auto now = std::chrono::steady_clock::now();
        if (now - last < every) {
            return;
        }
        last = now;
        try {
            ledger.TakeLease(LeaseKey(present.BoxId, address, ledger.Bench()));
        } catch (const LedgerError&) {
            // Unreachable now: the burn goes on, and its record settles the box.
        }
    };
}

PoolChange ChangeFor(const WriteResult& result) {
    if (result.Outcome == WriteOutcome::Succeeded) {
        return PoolChange::MarkBurnt;
    }
    return result.SerialSent ? PoolChange::Hold : PoolChange::Release;
}

RecordChange BurnRecordChange(const WriteRequest& request, const WriteResult& result,
                              const Ledger& ledger, std::chrono::system_clock::time_point time,
                              bool reuse) {
    RecordChange change{MakeBurnRecord(request, result, ledger.Bench(), time, reuse),
                        ChangeFor(result)};
    change.Record.Operator = ledger.Operator();
    return change;
}

void GiveBackLease(Ledger& ledger, const std::string& key) {
    try {
        ledger.DropLease(key);
    } catch (const LedgerError&) {
        // It lapses by itself.
    }
}

void DropLeases(Ledger& ledger, const std::vector<RecordChange>& records) {
    for (const RecordChange& each : records) {
        // Keyed as the hook took it: by this ledger's bench, whatever bench the record names.
        GiveBackLease(ledger, LeaseKey(each.Record.BoxId, each.Record.Address, ledger.Bench()));
    }
}

RecordResult RecordOrSpool(Ledger* ledger, const std::vector<RecordChange>& records,
                           const std::string& spoolPath) {
    RecordResult result;
    if (ledger != nullptr) {
        try {
            ledger->AddRecords(records);
            result.Recorded = true;
        } catch (const LedgerError& e) {
            result.Error = e.what();
        }
        if (result.Recorded) {
            DropLeases(*ledger, records);
            // The ledger takes records again: what an earlier burn had to leave in the spool
            // goes in now, not at some later start, so its serial's row is settled while this
            // program keeps burning. Kept in the spool should the ledger refuse it again.
            try {
                ReplayPendingSpool(*ledger, spoolPath);
            } catch (const LedgerError&) {
            }
            return result;
        }
    } else {
        result.Error = kMsgLedgerUnavailable;
    }
    if (spoolPath.empty()) {
        return result;
    }
    std::string spoolError;
    result.Spooled = SpoolRecords(spoolPath, records, spoolError);
    if (!result.Spooled) {
        result.Error += "; " + spoolError;
    }
    return result;
}

}  // namespace quenlor::ledger
