#include "platform/core/WorkerPool.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tumble {
namespace {

TEST(WorkerPoolTest, OneThreadRunsEveryItemInOrderOnTheCaller) {
  WorkerPool pool(1);
  std::vector<int> items;
  bool elsewhere = false;
  const std::thread::id caller = std::this_thread::get_id();
  pool.Run(5, [&](int item, int thread) {
    items.push_back(item);
    elsewhere = elsewhere || thread != 0 || std::this_thread::get_id() != caller;
  });
  EXPECT_EQ(items, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(WorkerPool(0).threads(), 1) << "below one means one";
}

// Many short jobs back to back, as a physics step runs them, of fewer items than threads, a
// few more, many, and more than one job holds (run as several): every item of every job
// exactly once, on a thread index of the pool, and the job over when Run returns.
TEST(WorkerPoolTest, FourThreadsRunEachItemOnceInEveryJob) {
  WorkerPool pool(4);
  for (const auto& [items, jobs] : {std::pair{2, 100}, {3, 100}, {5, 100}, {37, 300}, {70000, 3}}) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(items));
    std::atomic<int> badThread{0};
    for (int job = 0; job < jobs; ++job) {
      for (auto& r : runs) r.store(0);
      pool.Run(items, [&](int item, int thread) {
        runs[static_cast<size_t>(item)].fetch_add(1);
        if (thread < 0 || thread >= 4) badThread.fetch_add(1);
      });
      for (int i = 0; i < items; ++i) {
        ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << items << " items, job " << job << " item " << i;
      }
    }
    EXPECT_EQ(badThread.load(), 0) << items << " items";
  }
}

// A thread held up in an item does not hold up the rest of that item's share: the others take
// it. On 3 threads the share of item 0 is 0, 3, 6, ...; whichever thread runs item 0 (its
// owner, the caller, or a worker that came first and took it) waits there until another
// thread has run item 3.
TEST(WorkerPoolTest, ThreadsTakeTheShareOfAThreadHeldUp) {
  WorkerPool pool(3);
  std::vector<std::atomic<int>> ranOn(30);
  for (auto& r : ranOn) r.store(-1);
  pool.Run(30, [&](int item, int thread) {
    if (item == 0) {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (ranOn[3].load() == -1 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    }
    ranOn[static_cast<size_t>(item)].store(thread);
  });
  EXPECT_NE(ranOn[3].load(), ranOn[0].load()) << "the share's next item waited for the thread held up in item 0";
  for (int i = 0; i < 30; ++i) EXPECT_NE(ranOn[static_cast<size_t>(i)].load(), -1) << "item " << i;
}

// Gaps between jobs longer than the workers spin before sleeping, first while an Awake keeps
// them spinning, then after it is gone and they sleep: either way every item runs once.
TEST(WorkerPoolTest, JobsAfterLongGapsRunWhetherAwakeOrAsleep) {
  WorkerPool pool(3);
  constexpr int kItems = 9;
  std::optional<WorkerPool::Awake> awake(pool);
  for (int job = 0; job < 40; ++job) {
    if (job == 20) awake.reset();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    std::vector<std::atomic<int>> runs(kItems);
    pool.Run(kItems, [&](int item, int) { runs[static_cast<size_t>(item)].fetch_add(1); });
    for (int i = 0; i < kItems; ++i) ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << "job " << job << " item " << i;
  }
}

// Waits up to a few seconds for the pool's sleeping workers to number `count`.
bool SleepingBecomes(const WorkerPool& pool, int count) {
  for (int i = 0; i < 5000 && pool.sleeping() != count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pool.sleeping() == count;
}

// An Awake made while the workers sleep wakes them before any job comes, they spin for as long
// as it lives, and sleep again once it is gone.
TEST(WorkerPoolTest, AnAwakeWakesSleepingWorkersUntilItEnds) {
  WorkerPool pool(3);
  pool.Run(6, [](int, int) {});
  ASSERT_TRUE(SleepingBecomes(pool, 2)) << "the workers sleep between jobs";
  std::optional<WorkerPool::Awake> awake(pool);
  ASSERT_TRUE(SleepingBecomes(pool, 0)) << "the Awake woke them";
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a hundred times their spin before sleeping
  EXPECT_EQ(pool.sleeping(), 0);
  awake.reset();
  EXPECT_TRUE(SleepingBecomes(pool, 2));
}

}  // namespace
}  // namespace tumble
