#include "platform/core/WorkerPool.h"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tumble {

namespace {

// About 50 microseconds of waiting before a worker sleeps: long enough to span the serial
// stages between the jobs of one physics step.
constexpr int kSpinsBeforeSleep = 2000;

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kBuiltWithThreads = false;
#else
constexpr bool kBuiltWithThreads = true;
#endif

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

// Where threads are not built (the browser without its thread flags) there is only the caller.
WorkerPool::WorkerPool(int threads) : threads_(kBuiltWithThreads ? std::max(threads, 1) : 1) {}

WorkerPool::~WorkerPool() {
  stopping_.store(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

int WorkerPool::DefaultThreads() { return std::clamp(CoresAvailable(), 1, kMaxDefaultThreads); }

int WorkerPool::CoresAvailable() {
  if (!kBuiltWithThreads) return 1;
#if defined(__linux__)
  // The cores this process may run on (taskset narrows them), not all the machine has.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(CPU_COUNT(&set), 1);
#endif
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

void WorkerPool::RunJob(int count, Call call, void* context) {
  if (workers_.empty()) {
    shares_ = std::make_unique<Share[]>(static_cast<size_t>(threads_));
    workers_.reserve(static_cast<size_t>(threads_ - 1));
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
  }
  for (int first = 0; first < count; first += kMaxItems) RunShares(first, std::min(count - first, kMaxItems), call, context);
}

void WorkerPool::RunShares(int first, int count, Call call, void* context) {
  // The ticket is closed: no thread reads these until the new ticket is out.
  const uint32_t job = JobOf(ticket_.load(std::memory_order_relaxed)) + 1;
  call_.store(call, std::memory_order_relaxed);
  context_.store(context, std::memory_order_relaxed);
  first_.store(first, std::memory_order_relaxed);
  done_.store(0, std::memory_order_relaxed);
  for (int t = 0; t < threads_; ++t) {
    const uint32_t items = static_cast<uint32_t>(count > t ? (count - t + threads_ - 1) / threads_ : 0);
    shares_[static_cast<size_t>(t)].ticket.store(ShareTicket(job, 0, items), std::memory_order_relaxed);
  }
  ticket_.store(Ticket(job, 0));  // sequentially consistent, against sleepers_ below
  if (sleepers_.load() > 0) {
    { std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
  }
  TakeItems(job, 0);
  for (int spins = 0; done_.load(std::memory_order_acquire) != count; ++spins) {
    if (spins < kSpinsBeforeSleep) {
      Pause();
    } else {
      std::this_thread::yield();
    }
  }
  ticket_.store(Ticket(job, kClosed), std::memory_order_relaxed);
}

void WorkerPool::WakeSleepers() {
  // Sequentially consistent, against sleepers_ here and awake_ in a sleeper's wait: either the
  // worker sees the Awake before it sleeps, or this sees the sleeper and wakes it.
  awake_.fetch_add(1);
  if (sleepers_.load() > 0) {
    { std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
  }
}

void WorkerPool::TakeItems(uint32_t job, int thread) {
  for (int k = 0; k < threads_; ++k) {
    const int owner = (thread + k) % threads_;
    std::atomic<uint64_t>& share = shares_[static_cast<size_t>(owner)].ticket;
    uint64_t ticket = share.load(std::memory_order_acquire);
    for (;;) {
      if (JobOf(ticket) != job) return;  // the job is over and another has begun
      const uint32_t taken = static_cast<uint32_t>(ticket >> 16) & 0xffffu;
      if (taken >= (static_cast<uint32_t>(ticket) & 0xffffu)) break;
      if (!share.compare_exchange_weak(ticket, ticket + (uint64_t{1} << 16), std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
        continue;  // taken by another thread, or the job changed: `ticket` holds what is there now
      }
      // The item is ours, so the job is not over and its call stays as it is until we are done.
      const int item = first_.load(std::memory_order_relaxed) + owner + static_cast<int>(taken) * threads_;
      call_.load(std::memory_order_relaxed)(context_.load(std::memory_order_relaxed), item, thread);
      done_.fetch_add(1, std::memory_order_release);
      ticket = share.load(std::memory_order_acquire);
    }
  }
}

void WorkerPool::WorkerLoop(int thread) {
  uint32_t seen = 0;
  for (;;) {
    const auto fresh = [&] { return JobOf(ticket_.load()) != seen || stopping_.load(); };
    for (int spins = 0; !fresh(); ++spins) {
      if (spins < kSpinsBeforeSleep) {
        Pause();
      } else if (awake_.load(std::memory_order_relaxed) > 0) {
        // A core shared with the thread doing the serial work is handed back now and then.
        std::this_thread::yield();
        spins = 0;
      } else {
        break;
      }
    }
    if (!fresh()) {
      std::unique_lock<std::mutex> lock(mutex_);
      sleepers_.fetch_add(1);
      wake_.wait(lock, [&] { return fresh() || awake_.load() > 0; });
      sleepers_.fetch_sub(1);
    }
    if (stopping_.load()) return;
    if (!fresh()) continue;  // woken by an Awake before its first job: spin for it
    seen = JobOf(ticket_.load(std::memory_order_acquire));
    TakeItems(seen, thread);
  }
}

}  // namespace tumble
