/*
 * Draws from one shared Mersenne Twister, started from a fixed seed until InitState sets another,
 * so each draw shifts what later callers get.
 */
#include "platform/core/Random.h"

#include <random>

namespace tumble {

namespace {

std::mt19937& Engine() {
  static std::mt19937 engine(12345u);
  return engine;
}

}  // namespace

void Random::InitState(uint32_t seed) { Engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // The distribution includes both ends, hence the minus one: Range(0, 3) gives 0, 1 or 2.
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(Engine());
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
  return d(Engine());
}

float Random::value() { return Range(0.0f, 1.0f); }

}  // namespace tumble
