// HalfPlaneAtan2 against libm's atan2f over the right half plane.

#include "platform/physics/HalfPlaneAtan2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace tumble::test {
namespace {

int UlpsBetween(float a, float b) {
  std::int32_t ia;
  std::int32_t ib;
  std::memcpy(&ia, &a, sizeof ia);
  std::memcpy(&ib, &b, sizeof ib);
  return std::abs(ia - ib);
}

// Every quadrant boundary and octant of the half plane, at tiny, unit and large radii.
TEST(HalfPlaneAtan2, StaysWithinFourUlpsOfLibmAcrossTheHalfPlane) {
  for (int i = 0; i <= 20000; ++i) {
    const double angle = -M_PI / 2 + M_PI * i / 20000;
    for (float radius : {1e-6f, 1.0f, 1e4f}) {
      const float y = radius * static_cast<float>(std::sin(angle));
      const float x = std::max(0.0f, radius * static_cast<float>(std::cos(angle)));
      ASSERT_LE(UlpsBetween(HalfPlaneAtan2(y, x), std::atan2(y, x)), 4) << "y=" << y << " x=" << x;
    }
  }
}

TEST(HalfPlaneAtan2, AxesAndNaN) {
  EXPECT_FLOAT_EQ(HalfPlaneAtan2(2, 0), SIMD_HALF_PI);
  EXPECT_FLOAT_EQ(HalfPlaneAtan2(-2, 0), -SIMD_HALF_PI);
  EXPECT_EQ(HalfPlaneAtan2(0, 3), 0);
  EXPECT_TRUE(std::signbit(HalfPlaneAtan2(-0.0f, 3)));
  EXPECT_FLOAT_EQ(HalfPlaneAtan2(1, 1), SIMD_PI / 4);
  EXPECT_TRUE(std::isnan(HalfPlaneAtan2(std::nanf(""), 1)));
  EXPECT_TRUE(std::isnan(HalfPlaneAtan2(1, std::nanf(""))));
}

}  // namespace
}  // namespace tumble::test
