// Turning on the real rig: in camera mode the body turns to face the camera's flattened
// forward and walks that way; in own-facing mode the sideways axis turns it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "RagdollLab.h"
#include "platform/core/Debug.h"

namespace tumble::test {
namespace {

class RagdollTurnTest : public ::testing::Test {
 protected:
  RagdollTurnTest() : s("ragdoll_lab"), probe(Controller(s)) {}

  Vector3 Facing() { return RootTransform(s).forward(); }
  // Signed turn from +z about world up, degrees (positive towards +x).
  float Heading() { return std::atan2(Facing().x, Facing().z) * 57.29578f; }

  Scenario s;
  WobControllerProbe probe;
};

TEST_F(RagdollTurnTest, CameraModeFacesTheTurnedCameraWithinASecondAndWalksThatWay) {
  s.Seconds(1.0f);
  s.Object("Main Camera").transform().SetRotation(Quaternion::Euler(12, 90, 0));  // looking along +x, pitched down
  EXPECT_TRUE(s.RunUntil(1.0f, [&] { return FlatAngleDegrees(Facing(), Vector3::Right()) < 5.0f; }))
      << "heading " << Heading();
  s.Seconds(0.5f);
  EXPECT_LT(FlatAngleDegrees(Facing(), Vector3::Right()), 5.0f) << "and keeps facing it";
  EXPECT_TRUE(probe.balanced());
  EXPECT_LT(TiltDegrees(RootTransform(s)), 10.0f);

  const Vector3 start = RootTransform(s).position();
  s.SetAxis("Vertical", 1.0f);
  s.Seconds(1.0f);
  const Vector3 moved = RootTransform(s).position() - start;
  EXPECT_GT(moved.x, 5.0f);
  EXPECT_LT(FlatAngleDegrees(moved, Vector3::Right()), 10.0f) << "forward input follows the new facing";
  EXPECT_TRUE(probe.balanced());
}

TEST_F(RagdollTurnTest, OwnFacingModeTurnsByTheSidewaysAxisAndIgnoresTheCamera) {
  s.SetField("Player", "WobController", "forwardIsCameraDirection", false);
  // The default rate swings the facing target half way round within a few physics steps;
  // a slow rate shows the direction and the steady turn.
  s.SetField("Player", "WobController", "turnSpeed", 0.1f);
  s.Seconds(1.0f);
  s.Object("Main Camera").transform().SetRotation(Quaternion::Euler(12, 90, 0));
  s.Seconds(0.5f);
  EXPECT_LT(std::fabs(Heading()), 3.0f) << "the camera does not turn it";

  s.SetAxis("Horizontal", 1.0f);
  s.Seconds(1.0f);
  const float right = Heading();
  EXPECT_GT(right, 30.0f) << "right input turns right";
  s.Seconds(0.5f);
  EXPECT_GT(Heading(), right + 10.0f) << "and keeps turning while held";

  s.SetAxis("Horizontal", 0.0f);
  s.Seconds(0.5f);
  const float held = Heading();
  s.Seconds(0.5f);
  EXPECT_NEAR(Heading(), held, 3.0f) << "and holds its facing when released";

  s.SetAxis("Horizontal", -1.0f);
  s.Seconds(1.0f);
  EXPECT_LT(Heading(), held - 30.0f) << "left input turns back left";
  EXPECT_TRUE(probe.balanced());
  EXPECT_LT(TiltDegrees(RootTransform(s)), 10.0f);
}

TEST_F(RagdollTurnTest, OwnFacingModeAtTheDefaultRateSwingsRoundAndStaysUp) {
  s.SetField("Player", "WobController", "forwardIsCameraDirection", false);
  s.Seconds(1.0f);
  s.SetAxis("Horizontal", 1.0f);
  s.Seconds(1.0f);
  EXPECT_GT(std::fabs(Heading()), 150.0f) << "faces about backwards";
  EXPECT_GE(std::fabs(probe.Joint(WobController::kRoot).targetRotation.y), 0.98f - 1e-6f);
  EXPECT_TRUE(probe.balanced());
  EXPECT_TRUE(s.AllFinite());
}

// The controller takes the main camera when it wakes; a scene file that lists the camera
// last once left the player without one: it never turned and logged an error each step.
TEST(RagdollSceneOrderTest, APlayerListedBeforeTheCameraStillTurnsToIt) {
  std::ifstream in(std::string(TUMBLE_SOURCE_DIR) + "/assets/scenes/ragdoll_lab.json");
  nlohmann::json lab = nlohmann::json::parse(in, nullptr, true, true);
  auto& objects = lab["objects"];
  ASSERT_EQ(objects[0]["name"], "Main Camera");
  objects.push_back(objects[0]);
  objects.erase(objects.begin());
  const std::string path = std::string(TUMBLE_BINARY_DIR) + "/camera_last.json";
  std::ofstream(path) << lab.dump();

  Debug::ClearCapture();
  Scenario s(path);
  s.Seconds(0.5f);
  s.Object("Main Camera").transform().SetRotation(Quaternion::Euler(12, 90, 0));
  EXPECT_TRUE(s.RunUntil(1.5f, [&] { return FlatAngleDegrees(RootTransform(s).forward(), Vector3::Right()) < 5.0f; }));
  EXPECT_EQ(Debug::CountErrors(), 0u);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tumble::test
