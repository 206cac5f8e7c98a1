/*
 * Pins down the conventions of the vector, quaternion and matrix types: which way a positive angle
 * turns, the order of Euler angles, what interpolation clamps, and when an inverse exists.
 * Expected values are worked out by hand or built from simpler operations, then compared within a
 * tolerance. Vectors go through ExpectNear and rotations through ExpectSameRotation, which accepts
 * either sign of a quaternion. Tables of named cases use SCOPED_TRACE, as a failure inside a
 * helper would otherwise not say which case it came from.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace tumble {
namespace {

// Compares each component with an absolute tolerance. The checks are non-fatal, so one failure
// still reports the other two components.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation (q and -q are the same rotation).
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float eps = 1e-4f) {
  // For unit quaternions the dot product is the cosine of half the angle between them, and fabs
  // drops the sign. The cosine is flat near 1, so an eps of 1e-4 lets through rotations up to
  // about 1.6 degrees apart.
  EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0f, eps) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

struct RotateCase {
  const char* name;
  Quaternion rotation;
  Vector3 input;
  Vector3 expected;
};

TEST(MathTest, RotationsFollowTheWorldAxesConvention) {
  // Sine and cosine of 45 degrees. In the pitch-then-yaw case, pitch takes (0, 0, 1) to (0, -s,
  // s), and the yaw of 90 then turns the z part to +x, giving (s, -s, 0).
  const float s = std::sqrt(0.5f);
  const RotateCase cases[] = {
      {"yaw +90 turns +z to +x", Quaternion::Euler(0, 90, 0), Vector3::Forward(), Vector3::Right()},
      {"pitch +90 tilts +z down", Quaternion::Euler(90, 0, 0), Vector3::Forward(), Vector3::Down()},
      {"roll +90 turns +x to +y", Quaternion::Euler(0, 0, 90), Vector3::Right(), Vector3::Up()},
      // z first, then x, then y about fixed axes: roll moves +x to +y, pitch leaves it (x axis
      // rotates y to -z... ) so check the composed order against the explicit product.
      {"euler order is y * x * z", Quaternion::Euler(30, 40, 50),
       Vector3{0.3f, -0.2f, 0.9f},
       Quaternion::AngleAxis(40, Vector3::Up()) *
           (Quaternion::AngleAxis(30, Vector3::Right()) * (Quaternion::AngleAxis(50, Vector3::Forward()) * Vector3{0.3f, -0.2f, 0.9f}))},
      {"pitch then yaw: forward ends down and right", Quaternion::Euler(45, 90, 0), Vector3::Forward(),
       Vector3{s, -s, 0}},
      {"angle-axis about y", Quaternion::AngleAxis(-90, Vector3::Up()), Vector3::Forward(), Vector3::Left()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(c.rotation * c.input, c.expected);
  }
}

TEST(MathTest, LookRotationPointsForwardWithRightEqualUpCrossForward) {
  // Includes a reversed direction, one that isn't of unit length, and one almost parallel to up,
  // where the sideways axis is hardest to determine.
  const Vector3 forwards[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {1, -1, 2}, {0.001f, 1, 0}};
  for (const Vector3& f : forwards) {
    const Quaternion q = Quaternion::LookRotation(f, Vector3::Up());
    ExpectNear(q * Vector3::Forward(), Vector3::Normalize(f));
    const Vector3 right = q * Vector3::Right();
    EXPECT_NEAR(Vector3::Dot(right, Vector3::Up()), 0.0f, 1e-4f);
    // Compared just where the given y is small. For {0.001, 1, 0} the cross product with up is
    // merely 0.001 long, so its direction is a poor reference; the check above still requires
    // right to be level.
    if (std::fabs(f.y) < 0.9f) ExpectNear(right, Vector3::Normalize(Vector3::Cross(Vector3::Up(), f)));
  }
  ExpectSameRotation(Quaternion::LookRotation(Vector3::Forward()), Quaternion::Identity());
  ExpectSameRotation(Quaternion::LookRotation(Vector3::Right()), Quaternion::Euler(0, 90, 0));
}

TEST(MathTest, ConstructionKeepsComponentsUnnormalised) {
  const Quaternion q(0.153f, 0.0f, 0.0f, 1.0f);
  // Exact comparison is meant: the constructor must store the value untouched. Normalising would
  // turn 0.153 into about 0.151.
  EXPECT_EQ(q.x, 0.153f);
  EXPECT_EQ(q.w, 1.0f);
  Quaternion r = q;
  // Rebuilds a quaternion from changed components. With normalisation at each construction the sum
  // would drift away from 0.306.
  r = Quaternion(r.x + 0.153f, r.y, r.z, r.w);
  EXPECT_FLOAT_EQ(r.x, 0.306f);
  // The default is the identity, while four explicit zeros stay zero and are not replaced by it.
  EXPECT_EQ(Quaternion().w, 1.0f);
  EXPECT_EQ(Quaternion(0, 0, 0, 0).w, 0.0f);
}

TEST(MathTest, InterpolationsNormaliseClampAndTakeTheShortWay) {
  const Quaternion a = Quaternion::Euler(0, 10, 0);
  const Quaternion b = Quaternion::Euler(0, 50, 0);
  // Its dot product with a is negative, so an interpolation that didn't flip one sign would go the
  // long way round.
  const Quaternion negB(-b.x, -b.y, -b.z, -b.w);  // same rotation, other hemisphere

  struct Case {
    const char* name;
    Quaternion result;
    Quaternion expected;
  };
  // Yaws of 10 and 50 meet at 30 halfway and at 20 after a quarter. By symmetry lerp and slerp
  // agree at the midpoint, so both can be held to the same expected value there.
  const Case cases[] = {
      {"lerp midpoint", Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 30, 0)},
      {"lerp shortest way", Quaternion::Lerp(a, negB, 0.5f), Quaternion::Euler(0, 30, 0)},
      {"lerp clamps above 1", Quaternion::Lerp(a, b, 3.0f), b},
      {"lerp clamps below 0", Quaternion::Lerp(a, b, -1.0f), a},
      {"slerp midpoint", Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 30, 0)},
      {"slerp shortest way", Quaternion::Slerp(a, negB, 0.25f), Quaternion::Euler(0, 20, 0)},
      {"slerp clamps", Quaternion::Slerp(a, b, 2.0f), b},
      {"lerp of unnormalised input", Quaternion::Lerp(Quaternion(0.5f, 0, 0, 1), Quaternion(0.5f, 0, 0, 1), 0.3f),
       Quaternion::Normalize(Quaternion(0.5f, 0, 0, 1))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameRotation(c.result, c.expected);
    // Results must have unit length too, even when the input hasn't, as in the last case. This
    // bound is tighter than the one in ExpectSameRotation.
    EXPECT_NEAR(std::sqrt(Quaternion::Dot(c.result, c.result)), 1.0f, 1e-5f);
  }
  // Lerp is not slerp away from the midpoint: it is the normalised chord.
  const Quaternion big = Quaternion::Euler(0, 170, 0);
  // A quarter of the way to 170 degrees, slerp gives 42.5 degrees and the normalised chord about
  // 35.8, so the gap is far above the bound.
  EXPECT_GT(std::fabs(Quaternion::Angle(Quaternion::Lerp(Quaternion::Identity(), big, 0.25f),
                                         Quaternion::Slerp(Quaternion::Identity(), big, 0.25f))),
            0.5f);
}

TEST(MathTest, InverseAndProductsCompose) {
  const Quaternion q = Quaternion::Euler(20, -35, 70);
  ExpectSameRotation(q * Quaternion::Inverse(q), Quaternion::Identity());
  const Vector3 v{1, 2, 3};
  ExpectNear(Quaternion::Inverse(q) * (q * v), v);
  // Compares rotations, not angles, because the angles read back may be another triple for the
  // same rotation, such as 325 in place of -35.
  ExpectSameRotation(Quaternion::Euler(q.eulerAngles()), q);
  // Vector helpers.
  EXPECT_FLOAT_EQ(Vector3::Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
  ExpectNear(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
  // A zero vector has no direction; it comes back as zero and not as NaN from a division by its
  // length.
  ExpectNear(Vector3::Normalize({0, 0, 0}), Vector3::Zero());
  // The factor 1.5 is clamped to 1, so the result stops at the end point.
  ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0});
}

// The renderer unprojects the view's corners through the inverse of its projection, which is
// not affine: the general inverse must undo it, and refuse a matrix that flattens an axis.
TEST(MathTest, MatrixInverseUndoesProjectionsAndRefusesASingularMatrix) {
  const Matrix4x4 cases[] = {
      Matrix4x4::Perspective(60.0f, 16.0f / 9.0f, 0.1f, 500.0f),
      Matrix4x4::Ortho(-3.0f, 5.0f, -2.0f, 4.0f, 0.5f, 80.0f),
      Matrix4x4::TRS({1, -2, 3}, Quaternion::Euler(20, -35, 70), {2, 0.5f, 3}),
  };
  // The cases cover a projection that isn't affine, an off-centre box, and a transform with
  // rotation and uneven scale.
  for (const Matrix4x4& a : cases) {
    const std::optional<Matrix4x4> inverse = a.Inverse();
    ASSERT_TRUE(inverse.has_value());
    const Matrix4x4 product = a * *inverse;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], Matrix4x4::Identity().m[i], 1e-4f) << i;
  }
  // A y scale of 0 makes the determinant 0: points that differ in y alone land together, so no
  // inverse exists and the result is empty.
  EXPECT_FALSE(Matrix4x4::Scale({1, 0, 1}).Inverse().has_value());
}

}  // namespace
}  // namespace tumble
