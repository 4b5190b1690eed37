#include "ledger/held_release.h"

#include <optional>

#include "burn/release_check.h"

namespace quenlor::ledger {

namespace {

template <typename F>
auto Guarded(std::mutex* guard, F&& call) {
    std::unique_lock<std::mutex> lock;
    if (guard != nullptr) {
        lock = std::unique_lock<std::mutex>(*guard);
    }
    return call();
}

}  // namespace

HeldRelease ReleaseAfterLook(Ledger& ledger, std::mutex* guard, const std::string& serial,
                             const std::string& reason, CommandRunner& runner, Prober& prober) {
    HeldRelease release;
    const std::optional<PoolEntry> entry = Guarded(guard, [&]() -> std::optional<PoolEntry> {
        for (PoolEntry& each : ledger.Held()) {
            if (PoolKey(each.Serial) == PoolKey(serial)) {
                return std::move(each);
            }
        }
        return std::nullopt;
    });
    if (!entry) {
        release.NotHeld = true;
        release.Refusal = "串号 " + serial + " 已不是待处理状态";
        return release;
    }
    const ReleaseCheck check =
        CheckBoxBeforeRelease(entry->Serial, entry->Box.Address, entry->Box.Model, runner, prober);
    if (check.Refused) {
        release.Refusal = check.Text;
        return release;
    }
    release.Note = check.Text;
    const std::string recorded = check.Text.empty() ? reason : reason + " (" + check.Text + ")";
    release.Released = Guarded(guard, [&] { return ledger.ReleaseHeld(entry->Serial, recorded); });
    if (!release.Released) {
        release.NotHeld = true;
        release.Refusal = "串号 " + serial + " 已不是待处理状态";
    }
    return release;
}

}  // namespace quenlor::ledger
