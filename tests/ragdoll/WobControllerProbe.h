/*
 * Wraps a WobController so that a test can run its operations one at a time and read or overwrite
 * the state they share. A test sets flags, timers or joint targets through the accessors, calls
 * one operation, and reads the result through the same accessors. The wrappers add no checks and
 * no set-up, so whatever an earlier operation would have left behind has to be put in place by
 * hand.
 */
#pragma once

#include "ragdoll/WobController.h"

namespace tumble {

// Reaches the controller's private operations and state, so a unit test can set up one
// situation by hand, run one operation and look at what it decided.
class WobControllerProbe {
 public:
  explicit WobControllerProbe(WobController& c) : c_(c) {}

  WobController& controller() { return c_; }

  // Operations.
  void Walking() { c_.Walking(); }
  void GroundCheck() { c_.GroundCheck(); }
  void StepPrediction() { c_.StepPrediction(); }
  void CenterOfMass() { c_.CenterOfMass(); }
  void ResetWalkCycle() { c_.ResetWalkCycle(); }
  void PlayerMovement() { c_.PlayerMovement(); }
  void PlayerRotation() { c_.PlayerRotation(); }
  void PlayerGetUpJumping() { c_.PlayerGetUpJumping(); }
  void DeactivateRagdoll() { c_.DeactivateRagdoll(); }
  void ResetPlayerPose() { c_.ResetPlayerPose(); }

  // State.
  float& timer() { return c_.timer; }
  // Like its neighbours, returns a reference into the controller, so assigning to the call, as in
  // stepRightTimer() = 0.18f, changes what the next Walking() sees.
  float& stepRightTimer() { return c_.Step_R_timer; }
  float& stepLeftTimer() { return c_.Step_L_timer; }
  float& mouseYAxisArms() { return c_.MouseYAxisArms; }
  float& mouseYAxisBody() { return c_.MouseYAxisBody; }
  bool& walkForward() { return c_.WalkForward; }
  bool& walkBackward() { return c_.WalkBackward; }
  bool& stepRight() { return c_.StepRight; }
  bool& stepLeft() { return c_.StepLeft; }
  // Walking() sets this and alertLegLeft together when it picks a first foot, and a test that
  // starts in mid-step has to set both.
  bool& alertLegRight() { return c_.Alert_Leg_Right; }
  bool& alertLegLeft() { return c_.Alert_Leg_Left; }
  bool& balanced() { return c_.balanced; }
  bool& resetPose() { return c_.ResetPose; }
  bool& isRagdoll() { return c_.isRagdoll; }
  bool& isKeyDown() { return c_.isKeyDown; }
  bool& moveAxisUsed() { return c_.moveAxisUsed; }
  bool& jumpAxisUsed() { return c_.jumpAxisUsed; }
  bool& reachLeftAxisUsed() { return c_.reachLeftAxisUsed; }
  bool& reachRightAxisUsed() { return c_.reachRightAxisUsed; }
  Vector3& direction() { return c_.Direction; }
  Vector3& centerOfMassPoint() { return c_.CenterOfMassPoint; }

  // Rest targets, by rig index (body 1 to lower left leg 10).
  Quaternion RestTarget(int index) const {
    // Hands out a copy, so a caller cannot alter the rest pose through it.
    switch (index) {
      case WobController::kBody: return c_.BodyTarget;
      case WobController::kHead: return c_.HeadTarget;
      case WobController::kUpperRightArm: return c_.UpperRightArmTarget;
      case WobController::kLowerRightArm: return c_.LowerRightArmTarget;
      case WobController::kUpperLeftArm: return c_.UpperLeftArmTarget;
      case WobController::kLowerLeftArm: return c_.LowerLeftArmTarget;
      case WobController::kUpperRightLeg: return c_.UpperRightLegTarget;
      case WobController::kLowerRightLeg: return c_.LowerRightLegTarget;
      case WobController::kUpperLeftLeg: return c_.UpperLeftLegTarget;
      case WobController::kLowerLeftLeg: return c_.LowerLeftLegTarget;
      // The root and the feet have no case above and end up here. All zeros is not a valid
      // rotation, so angles measured against it mean nothing.
      default: return Quaternion{0, 0, 0, 0};
    }
  }

  // The rig as the controller gathered it.
  GameObject& Part(int index) { return c_.PartObject(index); }
  // The live joint: writing its targetRotation poses the limb for the next operation.
  ConfigurableJoint& Joint(int index) { return c_.Joint(index); }
  Rigidbody& Body(int index) { return c_.PartBody(index); }

 private:
  // Not owned, so the controller, and the scenario that holds it, must outlive the probe.
  WobController& c_;
};

}  // namespace tumble
