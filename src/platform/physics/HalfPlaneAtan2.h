#pragma once

#include <cmath>

#include <LinearMath/btScalar.h>

namespace tumble {

// atan2(y, x) for x >= 0 and (x, y) not both zero (the right half plane, where the drive's
// half angles lie), within a few ulps of libm's: one division and a polynomial, where atan2f
// costs a wrapper, special cases and a second reduction. NaN in, NaN out.
inline btScalar HalfPlaneAtan2(btScalar y, btScalar x) {
  const btScalar ay = std::fabs(y);
  // Past 45 degrees, atan(y/x) = π/2 − atan(x/y) keeps the quotient within [0, 1].
  const bool steep = ay > x;
  const btScalar t = steep ? x / ay : ay / x;
  const btScalar t2 = t * t;
  // Abramowitz and Stegun 4.4.49: |error| <= 2e-8 on [0, 1].
  btScalar p = btScalar(0.0028662257);
  p = p * t2 - btScalar(0.0161657367);
  p = p * t2 + btScalar(0.0429096138);
  p = p * t2 - btScalar(0.0752896400);
  p = p * t2 + btScalar(0.1065626393);
  p = p * t2 - btScalar(0.1420889944);
  p = p * t2 + btScalar(0.1999355085);
  p = p * t2 - btScalar(0.3333314528);
  const btScalar a = t + t * t2 * p;
  return std::copysign(steep ? SIMD_HALF_PI - a : a, y);
}

}  // namespace tumble
