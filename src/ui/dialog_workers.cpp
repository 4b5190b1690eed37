#include "ui/dialog_workers.h"

#include <utility>

namespace quenlor::ui {

TrackedThread::TrackedThread(std::function<void()> work) : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_, work = std::move(work)] {
        work();
        const std::lock_guard lock(state->Mutex);
        state->Done = true;
        state->Ended.notify_all();
    });
}

TrackedThread::~TrackedThread() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool TrackedThread::Done() const {
    const std::lock_guard lock(state_->Mutex);
    return state_->Done;
}

bool TrackedThread::FinishBy(std::chrono::steady_clock::time_point deadline) {
    if (!thread_.joinable()) {
        return true;
    }
    bool done = false;
    {
        std::unique_lock lock(state_->Mutex);
        done = state_->Ended.wait_until(lock, deadline, [this] { return state_->Done; });
    }
    if (done) {
        thread_.join();
    } else {
        // The work holds shared ownership of all it uses; the process may end before it does.
        thread_.detach();
    }
    return done;
}

void DialogWorkers::Post(std::function<void(CQuenlorDlg&)> task) {
    const std::lock_guard lock(mutex_);
    if (view_ == nullptr) {
        return;
    }
    // The task runs on the window's thread, where Detach also runs, so reading dialog_
    // there under the lock sees whether the dialog still exists.
    view_->RunOnUiThread([self = shared_from_this(), task = std::move(task)] {
        CQuenlorDlg* dialog = nullptr;
        {
            const std::lock_guard inner(self->mutex_);
            dialog = self->dialog_;
        }
        if (dialog != nullptr) {
            task(*dialog);
        }
    });
}

void DialogWorkers::StartThread(std::function<void()> work) {
    const std::lock_guard lock(mutex_);
    if (view_ == nullptr) {
        // The dialog has shut down (a burn that outlived the close starts its restart): no
        // one waits for the thread any more, so it runs out on its own.
        std::thread(std::move(work)).detach();
        return;
    }
    threads_.push_back(std::make_unique<TrackedThread>(std::move(work)));
}

void DialogWorkers::Detach(std::chrono::steady_clock::time_point deadline) {
    std::vector<std::unique_ptr<TrackedThread>> threads;
    {
        const std::lock_guard lock(mutex_);
        view_ = nullptr;
        dialog_ = nullptr;
        threads.swap(threads_);
    }
    for (auto& thread : threads) {
        thread->FinishBy(deadline);
    }
}

void DialogWorkers::ReapFinished() {
    std::vector<std::unique_ptr<TrackedThread>> finished;
    {
        const std::lock_guard lock(mutex_);
        for (auto it = threads_.begin(); it != threads_.end();) {
            if ((*it)->Done()) {
                finished.push_back(std::move(*it));
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Joined outside the lock: a thread that is ending may still be posting.
}

}  // namespace quenlor::ui
