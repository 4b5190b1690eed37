#pragma once
#include <atomic>
#include <functional>
#include <thread>

// Ctrl-C for the verbs that wait on adb: one press ends every adb child in flight at once and
// the verb stops with exit 130, as a shell reports a command killed by SIGINT (the batch and
// the station let their boxes finish on the first press, and end them on the second).
namespace quenlor::cli {

inline constexpr int kExitInterrupted = 130;

// While alive, SIGINT (and SIGTERM and SIGHUP, where the platform has them: a closed terminal
// or a service stop is an interrupt too, not a death that leaves burns unrecorded) marks the
// verb interrupted and, when endCommands, ends the runner's children (otherwise they run on to
// their end: a batch lets its boxes finish and records them).
class InterruptScope {
  public:
    explicit InterruptScope(bool endCommands = true);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

  private:
    void (*previous_)(int);
    void (*previousTerm_)(int);
    void (*previousHangUp_)(int) = nullptr;
};

bool Interrupted();

// While alive, an interrupt sets `stop`, which the batch and the station read between boxes:
// no further box starts, and the running ones finish and are recorded; `firstPress` is then
// called once (from a thread of its own) to say so. A second interrupt ends the running adb
// calls at once (InterruptScope), and those boxes are recorded as ended (已中止). Give it an
// InterruptScope(false) that lives longer.
class StopOnInterrupt {
  public:
    explicit StopOnInterrupt(std::atomic<bool>& stop, std::function<void()> firstPress = {});
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

  private:
    std::atomic<bool> finished_{false};
    std::thread watcher_;
};

}  // namespace quenlor::cli
