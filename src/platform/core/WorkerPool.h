#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tumble {

// A fixed set of threads that share out the items of one job. The thread that calls Run takes
// items too, so a pool of one thread starts none and runs every job in the caller (the web
// build, whose threads need special flags, runs the engine that way).
//
// Each thread has a share of a job's items, every threads()-th item from its own number on,
// and takes its share in increasing order; a thread whose share is done helps with the
// others', taking from each the item its owner would take next. A job run every step over the
// same data (the physics step's islands) so finds each item's data in the caches of the core
// that ran it the step before, where items handed to whichever thread asked next moved
// between cores from step to step. No item is split, and which thread runs an item changes
// nothing for a job whose items write only their own results: it gives the same results
// whatever the number of threads, and this is how the physics step uses it.
//
// A job is over when its items are done, not when every worker has looked at it: a worker
// that the system has not scheduled holds nobody up unless it holds an item. The workers
// start with the first job that has more than one item. Between jobs they spin for a moment,
// then sleep until the next one; while an Awake lives they keep spinning, for a run of jobs
// with short serial work between them (the stages of a physics step), so no job of the run
// waits for workers to wake. An Awake wakes those asleep as it is made, so they are spinning
// by the time its first job comes even when serial work comes first.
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

  // While it lives, the workers wait for the next job spinning, not asleep; made, it wakes the
  // sleeping ones. Awakes may nest.
  class Awake {
   public:
    explicit Awake(WorkerPool& pool) : pool_(pool) { pool_.WakeSleepers(); }
    ~Awake() { pool_.awake_.fetch_sub(1, std::memory_order_relaxed); }
    Awake(const Awake&) = delete;
    Awake& operator=(const Awake&) = delete;

   private:
    WorkerPool& pool_;
  };

  // The workers asleep now, for tests.
  int sleeping() const { return sleepers_.load(); }

  // The cores this process may use, at most kMaxDefaultThreads; 1 where threads are not built.
  static int DefaultThreads();
  // The cores this process may run on; 1 where threads are not built.
  static int CoresAvailable();

 private:
  using Call = void (*)(void* context, int item, int thread);

  void RunJob(int count, Call call, void* context);
  // Counts an Awake in and wakes the workers asleep.
  void WakeSleepers();
  void WorkerLoop(int thread);
  // Takes items of job `job`, its own share first, until none are left or another job has begun.
  void TakeItems(uint32_t job, int thread);

  // Items of one job at most; a longer job runs as several.
  static constexpr int kMaxItems = 0xffff;
  static constexpr uint32_t kClosed = 0xffffffffu;
  static uint64_t Ticket(uint32_t job, uint32_t next) { return (uint64_t{job} << 32) | next; }
  static uint32_t JobOf(uint64_t ticket) { return static_cast<uint32_t>(ticket >> 32); }
  // A share's state: the job, how many of its items are taken, how many it has.
  static uint64_t ShareTicket(uint32_t job, uint32_t taken, uint32_t items) {
    return (uint64_t{job} << 32) | (taken << 16) | items;
  }

  // One thread's share of the current job, taken by compare-and-swap: a thread that read an
  // old job's share cannot take an item of the next. A cache line each, as each is written
  // by its owner as it goes.
  struct alignas(64) Share {
    std::atomic<uint64_t> ticket{0};
  };

  void RunShares(int first, int count, Call call, void* context);

  int threads_;
  std::vector<std::thread> workers_;
  std::unique_ptr<Share[]> shares_;
  // The current job's number, open while it runs, closed between jobs; workers watch it for
  // the next job.
  std::atomic<uint64_t> ticket_{Ticket(0, kClosed)};
  // The current job; written while the ticket is closed.
  std::atomic<Call> call_{nullptr};
  std::atomic<void*> context_{nullptr};
  std::atomic<int> first_{0};  // the job's item 0 is the caller's item first_
  std::atomic<int> done_{0};  // items of the current job finished
  std::atomic<int> sleepers_{0};
  std::atomic<int> awake_{0};  // Awakes alive
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace tumble
