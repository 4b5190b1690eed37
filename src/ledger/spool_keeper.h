#pragma once
// A window may stand idle for hours after the ledger refused a record (a server restarted, a
// write lock held too long): while the record waits in the spool its serial's row stays sent,
// and another bench's view of the pool is behind. The keeper brings the spool in on its own,
// every so often, under the ledger's one lock.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "ledger/locked_ledger.h"

namespace quenlor::ledger {

class SpoolKeeper {
  public:
    // `ledger` outlives the keeper.
    SpoolKeeper(LockedLedger& ledger, std::string spoolPath, std::chrono::milliseconds every);
    ~SpoolKeeper();  // at once, whatever the interval
    SpoolKeeper(const SpoolKeeper&) = delete;
    SpoolKeeper& operator=(const SpoolKeeper&) = delete;

  private:
    void Run();

    LockedLedger& ledger_;
    const std::string spool_;
    const std::chrono::milliseconds every_;
    std::mutex waitLock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace quenlor::ledger
