#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tumble {

// The thread an ad SDK works on: each job runs there once its delay (real time) has passed,
// earliest first, jobs due together in the order they were posted. Jobs still waiting when
// the worker is destroyed are dropped; a running one finishes first.
class AdWorker {
 public:
  AdWorker();
  ~AdWorker();
  AdWorker(const AdWorker&) = delete;
  AdWorker& operator=(const AdWorker&) = delete;

  // Any thread.
  void Post(double delaySeconds, std::function<void()> job);
  std::thread::id threadId() const { return thread_.get_id(); }
  // For tests: waits until no job waits or runs (true) or maxSeconds have gone by (false).
  bool WaitIdle(double maxSeconds);

 private:
  using Clock = std::chrono::steady_clock;
  struct Job {
    Clock::time_point due;
    unsigned long order;
    std::function<void()> work;
  };

  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<Job> jobs_;
  unsigned long posted_ = 0;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tumble
