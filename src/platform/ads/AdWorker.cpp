#include "platform/ads/AdWorker.h"

#include <algorithm>
#include <utility>

namespace tumble {

AdWorker::AdWorker() : thread_([this] { Run(); }) {}

AdWorker::~AdWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void AdWorker::Post(double delaySeconds, std::function<void()> job) {
  const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(std::max(0.0, delaySeconds)));
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back({due, posted_++, std::move(job)});
  }
  wake_.notify_all();
}

bool AdWorker::WaitIdle(double maxSeconds) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, std::chrono::duration<double>(maxSeconds), [this] { return jobs_.empty() && !running_; });
}

void AdWorker::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (stopping_) return;
    if (jobs_.empty()) {
      idle_.notify_all();
      wake_.wait(lock);
      continue;
    }
    const auto next = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (Clock::now() < next->due) {
      // A copy: the wait reads its deadline again after waking, by when a Post may have
      // moved the list (and the job) in memory.
      const Clock::time_point due = next->due;
      wake_.wait_until(lock, due);
      continue;
    }
    std::function<void()> work = std::move(next->work);
    jobs_.erase(next);
    running_ = true;
    lock.unlock();
    work();
    work = nullptr;  // what the job held goes before the worker counts as idle
    lock.lock();
    running_ = false;
  }
}

}  // namespace tumble
