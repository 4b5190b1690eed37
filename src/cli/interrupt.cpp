/*
 * Turns signals into flags that ordinary threads poll. InterruptScope clears the flags and
 * installs the handler, then puts the previous handlers back when it ends. StopOnInterrupt runs a
 * thread that checks every 10 ms and passes an interrupt on to the caller's stop flag.
 */
#include "cli/interrupt.h"

#include <atomic>
#include <chrono>
#include <csignal>

#include "link/run_command.h"

namespace quenlor::cli {
namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> endOnInterrupt{true};
std::atomic<int> presses{0};
// A signal handler may touch only lock-free atomics; with a hidden lock it could deadlock against
// the thread it interrupted.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
    interrupted.store(true);
    // A second press will not wait for the boxes under way: their adb calls end at once.
    if (presses.fetch_add(1) >= 1 || endOnInterrupt.load()) {
        EndRunningCommands();
    }
}

}  // namespace

InterruptScope::InterruptScope(bool endCommands) {
    // Cleared before the handlers go in, so an early press is not wiped out.
    interrupted.store(false);
    presses.store(0);
    endOnInterrupt.store(endCommands);
    previous_ = std::signal(SIGINT, OnInterrupt);
    previousTerm_ = std::signal(SIGTERM, OnInterrupt);
#ifdef SIGHUP
    previousHangUp_ = std::signal(SIGHUP, OnInterrupt);
#endif
}

InterruptScope::~InterruptScope() {
    std::signal(SIGINT, previous_);
    std::signal(SIGTERM, previousTerm_);
#ifdef SIGHUP
    std::signal(SIGHUP, previousHangUp_);
#endif
}

bool Interrupted() {
    return interrupted.load();
}

StopOnInterrupt::StopOnInterrupt(std::atomic<bool>& stop, std::function<void()> firstPress)
    : watcher_([this, &stop, firstPress = std::move(firstPress)] {
          bool told = false;
          while (!finished_.load()) {
              if (Interrupted()) {
                  stop.store(true);
                  if (!told && firstPress) {
                      firstPress();
                  }
                  told = true;
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
      }) {}

StopOnInterrupt::~StopOnInterrupt() {
    // Must precede the join, or the watcher would loop forever.
    finished_.store(true);
    watcher_.join();
}

}  // namespace quenlor::cli
