#pragma once
// Tasks handed to the window's thread from any thread. The first task after the queue was
// emptied asks for one wake-up; the window's thread then takes every task at once. Once
// closed (the window is going away) the queue takes nothing more and drops what it held.
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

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

    std::vector<std::function<void()>> TakeAll() {
        std::vector<std::function<void()>> taken;
        const std::lock_guard lock(mutex_);
        taken.swap(tasks_);
        wakePending_ = false;
        return taken;
    }

    void Close() {
        std::vector<std::function<void()>> dropped;
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
            dropped.swap(tasks_);
        }
        // Destroyed outside the lock: a task's captures may post again when they go.
    }

  private:
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    bool wakePending_ = false;
    bool closed_ = false;
};

}  // namespace quenlor::ui::win32
