#pragma once
// The dialog's link to its worker threads: posting to the window's thread, and the burn and
// restart threads it owns. Shared with those threads, so a thread left running after the
// window closed finds a view of null and posts nothing.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/dialog_view.h"

namespace quenlor::ui {

class CQuenlorDlg;

// A thread whose end can be awaited with a deadline; what is not done by then is detached.
class TrackedThread {
  public:
    explicit TrackedThread(std::function<void()> work);
    ~TrackedThread();  // joins (call FinishBy first to bound the wait)
    TrackedThread(const TrackedThread&) = delete;
    TrackedThread& operator=(const TrackedThread&) = delete;

    bool Done() const;
    // Joins when the work ends before the deadline, else detaches. True when joined.
    bool FinishBy(std::chrono::steady_clock::time_point deadline);

  private:
    struct State {
        mutable std::mutex Mutex;
        std::condition_variable Ended;
        bool Done = false;
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

struct DialogWorkers : std::enable_shared_from_this<DialogWorkers> {
    DialogWorkers(DialogView* view, CQuenlorDlg* dialog) : view_(view), dialog_(dialog) {}

    // From any thread: runs task on the window's thread, unless the dialog has shut down by
    // the time the task is posted or runs.
    void Post(std::function<void(CQuenlorDlg&)> task);
    // From any thread: starts a thread the dialog waits for (for a while) when it shuts down.
    void StartThread(std::function<void()> work);
    // On the window's thread: no post reaches the view after this; waits for the threads
    // until the deadline and detaches the rest.
    void Detach(std::chrono::steady_clock::time_point deadline);
    // On the window's thread: joins threads that have ended.
    void ReapFinished();

  private:
    std::mutex mutex_;
    DialogView* view_;
    CQuenlorDlg* dialog_;
    std::vector<std::unique_ptr<TrackedThread>> threads_;
};

}  // namespace quenlor::ui
