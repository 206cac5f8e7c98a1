#include "platform/core/WorkerPool.h"

#include <atomic>
#include <thread>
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

// Many short jobs back to back, as a physics step runs them: every item of every job exactly
// once, on a thread index of the pool, and the job over when Run returns.
TEST(WorkerPoolTest, FourThreadsRunEachItemOnceInEveryJob) {
  WorkerPool pool(4);
  constexpr int kItems = 37;
  std::vector<std::atomic<int>> runs(kItems);
  std::atomic<int> badThread{0};
  for (int job = 0; job < 300; ++job) {
    for (auto& r : runs) r.store(0);
    pool.Run(kItems, [&](int item, int thread) {
      runs[static_cast<size_t>(item)].fetch_add(1);
      if (thread < 0 || thread >= 4) badThread.fetch_add(1);
    });
    for (int i = 0; i < kItems; ++i) ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << "job " << job << " item " << i;
  }
  EXPECT_EQ(badThread.load(), 0);
}

}  // namespace
}  // namespace tumble
