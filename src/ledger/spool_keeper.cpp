/*
 * Runs a background thread that tries to replay the spool once per interval until the keeper is
 * destroyed. The wait lock guards only the stop flag and is let go during a replay. An empty spool
 * path starts no thread.
 */
#include "ledger/spool_keeper.h"

#include <utility>

#include "ledger/record_spool.h"

namespace quenlor::ledger {

SpoolKeeper::SpoolKeeper(LockedLedger& ledger, std::string spoolPath,
                         std::chrono::milliseconds every)
    : ledger_(ledger), spool_(std::move(spoolPath)), every_(every) {
    if (!spool_.empty()) {
        thread_ = std::thread([this] { Run(); });
    }
}

SpoolKeeper::~SpoolKeeper() {
    {
        // Set under the lock so that the thread cannot miss the wake between testing the flag and
        // going to sleep.
        const std::lock_guard stop(waitLock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SpoolKeeper::Run() {
    std::unique_lock wait(waitLock_);
    while (!wake_.wait_for(wait, every_, [this] { return stop_; })) {
        wait.unlock();
        ledger_.WithLock([this](Ledger& ledger) {
            try {
                ReplayPendingSpool(ledger, spool_);
            } catch (const LedgerError&) {
                // Still refused: the records stay in the spool for the next try.
            }
        });
        wait.lock();
    }
}

}  // namespace quenlor::ledger
