// An answer that arrives on the screen's thread (a query's callback) awaited by a job on a pool
// thread, so that the wait sits behind the job's progress dialog and its cancel button.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "progress_job.h"

namespace jobs {

template <class T>
class AwaitedAnswer {
  public:
    // Called from the answering side, at most once that counts: later answers are dropped.
    void give(T answer) {
        {
            std::lock_guard lock(mutex_);
            if (answer_) return;
            answer_ = std::move(answer);
        }
        ready_.notify_all();
    }

    // Waits until the answer is there or the person cancelled the job; nullopt when cancelled.
    // The answer is moved out: take it once.
    std::optional<T> take(JobControl& control) {
        std::unique_lock lock(mutex_);
        while (!answer_) {
            if (control.cancelled) return std::nullopt;
            ready_.wait_for(lock, std::chrono::milliseconds(kProgressRefreshMs));
        }
        return std::move(answer_);
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<T> answer_;
};

// Shared between the callback, which may come after the job was cancelled, and the job.
template <class T>
std::shared_ptr<AwaitedAnswer<T>> makeAwaitedAnswer() {
    return std::make_shared<AwaitedAnswer<T>>();
}

}  // namespace jobs
