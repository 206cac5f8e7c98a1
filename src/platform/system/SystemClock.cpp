#include "platform/system/SystemClock.h"

#include <chrono>
#include <utility>

namespace tumble {

namespace {

SystemClock::Source& Override() {
  static SystemClock::Source source;
  return source;
}

}  // namespace

std::int64_t SystemClock::UtcNowMilliseconds() {
  if (const Source& source = Override()) return source();
  // system_clock counts from the Unix epoch in UTC (guaranteed since C++20).
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void SystemClock::SetSource(Source source) { Override() = std::move(source); }

}  // namespace tumble
