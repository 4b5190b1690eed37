#pragma once
// Tasks handed to the window's thread from any thread, run in the order they came. The first
// task after the queue ran empty asks for a wake-up; the window's thread then takes the tasks
// one by one. Once closed (the window is going away) the queue takes nothing more and drops
// what it held.
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace quenlor::ui::win32 {

class UiTaskQueue {
  public:
    // wake runs under the queue's lock, so it never runs after Close() has returned.
    template <typename Wake>
    void Push(std::function<void()> task, Wake&& wake) {
        const std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        tasks_.push_back(std::move(task));
        if (!wakePending_) {
            wakePending_ = true;
            wake();
        }
    }

    // The next task, or an empty one when none is left. When more wait behind it, wake asks
    // for another turn: a task that opens a modal box runs a message loop of its own, which
    // then goes on with the later tasks in order.
    template <typename Wake>
    std::function<void()> TakeOne(Wake&& wake) {
        const std::lock_guard lock(mutex_);
        if (tasks_.empty()) {
            wakePending_ = false;
            return {};
        }
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        if (!tasks_.empty()) {
            wake();
        }
        return task;
    }

    void Close() {
        std::deque<std::function<void()>> dropped;
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
            dropped.swap(tasks_);
        }
        // Destroyed outside the lock: a task's captures may post again when they go.
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool wakePending_ = false;
    bool closed_ = false;
};

}  // namespace quenlor::ui::win32
