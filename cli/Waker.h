#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace cli {

// Wakes the serving thread when a worker posts a request or ends. The serving loop also wakes
// on its own every period, to notice Ctrl+C.
class Waker {
  public:
    static constexpr auto kServePeriod = std::chrono::milliseconds(50);

    void Wake() {
        std::lock_guard<std::mutex> guard(lock_);
        woken_ = true;
        wake_.notify_one();
    }
    void Wait() {
        std::unique_lock<std::mutex> guard(lock_);
        wake_.wait_for(guard, kServePeriod, [this] { return woken_; });
        woken_ = false;
    }

  private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool woken_ = false;
};

}  // namespace cli
