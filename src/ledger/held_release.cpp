#include "ledger/held_release.h"

#include <optional>

#include "burn/release_check.h"
#include "ledger/record_path.h"

namespace quenlor::ledger {

std::string NotHeldText(const std::string& serial) {
    return "串号 " + serial + " 已不是待处理状态";
}

HeldRelease ReleaseAfterLook(Ledger& ledger, const std::string& serial, const std::string& reason,
                             CommandRunner& runner, Prober& prober) {
    HeldRelease release;
    const std::optional<PoolEntry> entry = [&]() -> std::optional<PoolEntry> {
        for (PoolEntry& each : ledger.Held()) {
            if (PoolKey(each.Serial) == PoolKey(serial)) {
                return std::move(each);
            }
        }
        return std::nullopt;
    }();
    if (!entry) {
        release.NotHeld = true;
        release.Refusal = NotHeldText(serial);
        return release;
    }
    // A burn under way keeps its box's lease until its record: what the box holds now says
    // nothing of what that burn is about to write.
    const std::string lease = LeaseKey(entry->Box.BoxId, entry->Box.Address, entry->Bench);
    if (!ledger.TakeLease(lease)) {
        release.Refusal = std::string(kMsgReleaseWhileBurning);
        return release;
    }
    const ReleaseCheck check =
        CheckBoxBeforeRelease(entry->Serial, entry->Box.Address, entry->Box.Model, runner, prober);
    // Given back whatever comes of the release: a burn may start on the box again.
    struct DropAtEnd {
        Ledger& Book;
        const std::string& Key;
        ~DropAtEnd() { GiveBackLease(Book, Key); }
    } dropAtEnd{ledger, lease};
    if (check.Refused) {
        release.Refusal = check.Text;
        return release;
    }
    release.Note = check.Text;
    const std::string recorded = check.Text.empty() ? reason : reason + " (" + check.Text + ")";
    release.Released = ledger.ReleaseHeld(entry->Serial, recorded);
    if (!release.Released) {
        release.NotHeld = true;
        release.Refusal = NotHeldText(serial);
    }
    return release;
}

}  // namespace quenlor::ledger
