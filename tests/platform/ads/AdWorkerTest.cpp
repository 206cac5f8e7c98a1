#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ads/AdWorker.h"

namespace tumble {
namespace {

// While the worker sleeps until a later job is due, jobs posted meanwhile grow its list
// (the list moves in memory) and must run first, earliest first.
TEST(AdWorkerTest, JobsPostedWhileItWaitsForALaterOneRunFirst) {
  std::mutex mutex;
  std::vector<int> ran;
  auto record = [&](int n) {
    return [&, n] {
      std::lock_guard lock(mutex);
      ran.push_back(n);
    };
  };
  AdWorker worker;
  worker.Post(0.3, record(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // it is waiting for job 0 now
  for (int n = 1; n <= 8; ++n) worker.Post(0.0, record(n));
  ASSERT_TRUE(worker.WaitIdle(5.0));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
}

}  // namespace
}  // namespace tumble
