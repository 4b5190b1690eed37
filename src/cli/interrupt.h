#pragma once
// Ctrl-C for the verbs that wait on adb: one press ends every adb child in flight at once and
// the verb stops with exit 130, as a shell reports a command killed by SIGINT.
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

}  // namespace quenlor::cli
