#pragma once
// Ctrl-C for the verbs that wait on adb: one press ends every adb child in flight at once and
// the verb stops with exit 130, as a shell reports a command killed by SIGINT.
namespace quenlor::cli {

inline constexpr int kExitInterrupted = 130;

// While alive, SIGINT marks the verb interrupted and, when endCommands, ends the runner's
// children (otherwise they run on to their end: a batch lets its boxes finish).
class InterruptScope {
  public:
    explicit InterruptScope(bool endCommands = true);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

  private:
    void (*previous_)(int);
};

bool Interrupted();

}  // namespace quenlor::cli
