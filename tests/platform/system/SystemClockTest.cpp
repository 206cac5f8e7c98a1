#include "platform/system/SystemClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace tumble {
namespace {

std::int64_t ChronoNowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST(SystemClockTest, GivesTheUtcTimeInMillisecondsAndKeepsGoingForward) {
  SystemClock::SetSource(nullptr);
  const std::int64_t before = ChronoNowMilliseconds();
  const std::int64_t now = SystemClock::UtcNowMilliseconds();
  const std::int64_t after = ChronoNowMilliseconds();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
  EXPECT_GT(now, 1'577'836'800'000) << "after 2020-01-01: milliseconds, not seconds";
  EXPECT_LT(now, 4'102'444'800'000) << "before 2100-01-01: milliseconds, not microseconds";

  std::int64_t last = now;
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const std::int64_t next = SystemClock::UtcNowMilliseconds();
    EXPECT_GT(next, last);
    last = next;
  }
}

TEST(SystemClockTest, ATestSourceFixesTheTimeUntilRemoved) {
  SystemClock::SetSource([] { return std::int64_t{1'700'000'000'123}; });
  EXPECT_EQ(SystemClock::UtcNowMilliseconds(), 1'700'000'000'123);
  SystemClock::SetSource(nullptr);
  EXPECT_NEAR(static_cast<double>(SystemClock::UtcNowMilliseconds()), static_cast<double>(ChronoNowMilliseconds()),
              1000.0);
}

}  // namespace
}  // namespace tumble
