#pragma once

#include <cstdint>
#include <functional>

namespace tumble {

// Wall-clock time for records such as when the player gave consent.
class SystemClock {
 public:
  using Source = std::function<std::int64_t()>;

  // Milliseconds since 1970-01-01 00:00 UTC.
  static std::int64_t UtcNowMilliseconds();
  // Tests fix the time with a source of their own; an empty source restores the real clock.
  static void SetSource(Source source);
};

}  // namespace tumble
