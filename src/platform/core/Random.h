#pragma once

#include <cstdint>

namespace tumble {

// The one source of random numbers, seedable so headless runs repeat exactly.
class Random {
 public:
  static void InitState(uint32_t seed);
  // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  static float value();
};

}  // namespace tumble
