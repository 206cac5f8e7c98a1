#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tumble {

// A fixed set of threads that share out the items of one job. The thread that calls Run takes
// items too, so a pool of one thread starts none and runs every job in the caller (the web
// build, whose threads need special flags, runs the engine that way).
//
// Items are handed out in increasing order to whichever thread asks next; nothing is stolen
// or split. A job whose items write only their own results therefore gives the same results
// whatever the number of threads, and this is how the physics step uses it.
//
// The workers start with the first job that has more than one item. Between jobs they spin
// for a moment (a physics step runs several jobs back to back), then sleep until the next one.
class WorkerPool {
 public:
  // At most this many threads when the count is left to the pool.
  static constexpr int kMaxDefaultThreads = 4;

  // `threads` counts the calling thread; below 1 means 1.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int threads() const { return threads_; }

  // Calls work(item, thread) once for each item in [0, count) and returns when all are done.
  // `thread` is 0 in the calling thread and 1..threads()-1 in the workers, for scratch memory
  // kept per thread. The work must not throw. Jobs do not nest.
  template <class Work>
  void Run(int count, Work&& work) {
    if (count <= 0) return;
    if (threads_ == 1 || count == 1) {
      for (int i = 0; i < count; ++i) work(i, 0);
      return;
    }
    using Fn = std::remove_reference_t<Work>;
    RunJob(count, [](void* context, int item, int thread) { (*static_cast<Fn*>(context))(item, thread); },
           const_cast<void*>(static_cast<const void*>(&work)));
  }

  // The cores this process may use, at most kMaxDefaultThreads; 1 where threads are not built.
  static int DefaultThreads();

 private:
  using Call = void (*)(void* context, int item, int thread);

  void RunJob(int count, Call call, void* context);
  void WorkerLoop(int thread);
  // Takes items of the current job until none are left.
  void TakeItems(int thread);

  int threads_;
  std::vector<std::thread> workers_;
  // The current job; written before generation_ moves on, read after it has.
  Call call_ = nullptr;
  void* context_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  // Workers still in the current job.
  std::atomic<int> busy_{0};
  std::atomic<uint64_t> generation_{0};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace tumble
