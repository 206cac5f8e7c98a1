// The 13-part active ragdoll authored as scene data and run through the engine's physics.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "EngineHumanoid.h"
#include "PhysicsTest.h"

namespace tumble::test {
namespace {

// Standing: root tilt and root height about the settled standing height.
constexpr float kMaxTilt = 5;         // degrees
constexpr float kHeightBand = 0.03f;  // metres either side
// Got up: the looser bounds a stand-up reaches before the last stagger dies down.
constexpr float kUpTilt = 10;
constexpr float kUpHeightBand = 0.05f;

class PhysicsHumanoid : public PhysicsTest {
 protected:
  PhysicsHumanoid() {
    const nlohmann::json scene = {
        {"objects", {EngineHumanoid::GroundObject(50), EngineHumanoid::SceneObject("Player", 0, 0)}}};
    Load(scene.dump());
    humanoid_ = std::make_unique<EngineHumanoid>(this->scene(), "Player");
  }

  float Settle() {
    StepSeconds(1);
    return humanoid_->RootHeight();
  }

  bool Upright(float standing, float maxTilt = kMaxTilt, float band = kHeightBand) const {
    return humanoid_->RootTiltDegrees() < maxTilt && std::fabs(humanoid_->RootHeight() - standing) < band;
  }

  // Steps until it has been up for half a second on end; returns when that began, or -1.
  float StepUntilUpright(float standing, float seconds) {
    constexpr int kHold = kStepsPerSecond / 2;
    const int lastStart = static_cast<int>(seconds * kStepsPerSecond);
    int since = -1;
    for (int i = 1; i <= lastStart + kHold; ++i) {
      Step();
      if (!Upright(standing, kUpTilt, kUpHeightBand)) {
        since = -1;
        continue;
      }
      if (since < 0) {
        if (i > lastStart) break;
        since = i;
      }
      if (i - since >= kHold) return static_cast<float>(since) / kStepsPerSecond;
    }
    return -1;
  }

  void ExpectStaysUpright(float standing, float seconds) {
    float maxTilt = 0;
    float minHeight = standing;
    float maxHeight = standing;
    for (int i = 0; i < seconds * kStepsPerSecond; ++i) {
      Step();
      ASSERT_TRUE(humanoid_->AllFinite()) << "step " << i;
      maxTilt = std::max(maxTilt, humanoid_->RootTiltDegrees());
      minHeight = std::min(minHeight, humanoid_->RootHeight());
      maxHeight = std::max(maxHeight, humanoid_->RootHeight());
    }
    EXPECT_LT(maxTilt, kMaxTilt);
    EXPECT_GT(minHeight, standing - kHeightBand);
    EXPECT_LT(maxHeight, standing + kHeightBand);
  }

  std::unique_ptr<EngineHumanoid> humanoid_;
};

TEST_F(PhysicsHumanoid, IsThirteenNestedPartsOfAboutFortyKilograms) {
  EXPECT_NEAR(humanoid_->TotalMass(), 40, 2);
  EXPECT_EQ(humanoid_->body(Part::LeftFoot).gameObject().Path(), "Player/Root/UpperLeftLeg/LowerLeftLeg/LeftFoot");
  EXPECT_EQ(humanoid_->joint(Part::Head).connectedBody.TryGet(), &humanoid_->body(Part::Body));
  EXPECT_FALSE(humanoid_->joint(Part::Root).connectedBody);
}

TEST_F(PhysicsHumanoid, StandsUprightForSixtySeconds) {
  const float standing = Settle();
  EXPECT_NEAR(standing, humanoid_->StandingRootHeight(), 0.05f);
  ExpectStaysUpright(standing, 60);
}

// Game code writes every drive every step; only changes reach the joints.
TEST_F(PhysicsHumanoid, CollapsesLimpAndGetsUpWithinThreeSeconds) {
  const float standing = Settle();
  for (int i = 0; i < 5 * kStepsPerSecond; ++i) {
    humanoid_->SetLimpDrives();
    Step();
  }
  ASSERT_LT(humanoid_->RootHeight(), 0.4f * humanoid_->StandingRootHeight()) << "it did not collapse";

  humanoid_->SetStandingDrives();
  const float seconds = StepUntilUpright(standing, 3);
  RecordProperty("get_up_seconds", std::to_string(seconds));
  ASSERT_GT(seconds, 0) << "not up within 3 s: tilt " << humanoid_->RootTiltDegrees() << "°, height "
                        << humanoid_->RootHeight();
  StepSeconds(1);
  ExpectStaysUpright(standing, 5);
}

// Moving the player object teleports all thirteen bodies together, velocities kept.
TEST_F(PhysicsHumanoid, MovingThePlayerObjectCarriesTheWholeRagdoll) {
  const float standing = Settle();
  const Vector3 root = humanoid_->body(Part::Root).position();
  const Vector3 foot = humanoid_->body(Part::LeftFoot).position();
  humanoid_->player().transform().SetPosition({5, 0, -3});
  Step();
  EXPECT_LT(Vector3::Distance(humanoid_->body(Part::Root).position(), root + Vector3{5, 0, -3}), 0.01f);
  EXPECT_LT(Vector3::Distance(humanoid_->body(Part::LeftFoot).position(), foot + Vector3{5, 0, -3}), 0.01f);
  ExpectStaysUpright(standing, 2);
}

}  // namespace
}  // namespace tumble::test
