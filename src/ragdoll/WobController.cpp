/*
 * Holds the controller's setup, its two recurring passes, the access to the rig and the reflection
 * table. Awake builds the drive presets and records the rest rotations of ten parts; from then on
 * Update runs per frame and FixedUpdate per physics step, sharing the same flags. Body parts are
 * reached by Part index through Wob_Parts, so nothing may touch the rig before PlayerSetup has
 * filled that list.
 */
#include "ragdoll/WobController.h"

#include <limits>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "ragdoll/HandContact.h"

namespace tumble {

namespace {

// Builds a drive that differs from the others only in its spring: there is no damping and no force
// cap, so the pull grows with the distance from the target. With default fields BalanceOn gets
// 5000 and PoseOn 500.
JointDrive Preset(float spring) {
  JointDrive d{};
  d.positionSpring = spring;
  d.positionDamper = 0.0f;
  d.maximumForce = std::numeric_limits<float>::infinity();
  return d;
}

}  // namespace

void WobController::Awake() {
  // Lets the first FixedUpdate of a character without useControls start its hop task.
  isPermissionNpcJump = true;
  PlayerSetup();
}

// Copies the strength fields into presets, lists the parts, then reads the rest targets. The list
// must come before the targets, because Target looks its joint up there. A strength changed later
// does not reach its preset by itself.
void WobController::PlayerSetup() {
  cam = Camera::main();
  BalanceOn = Preset(balanceStrength);
  PoseOn = Preset(limbStrength);
  CoreStiffness = Preset(coreStrength);
  ReachStiffness = Preset(armReachStiffness);
  // Not zero: a joint on this preset keeps a weak pull, a twentieth of the default limb spring.
  DriveOff = Preset(25.0f);
  // The order must match the Part enum, as the index is the only link between them: kHead is 2 and
  // has to find Head.
  Wob_Parts = {Root, Body, Head, UpperRightArm, LowerRightArm, UpperLeftArm, LowerLeftArm,
               UpperRightLeg, LowerRightLeg, UpperLeftLeg, LowerLeftLeg, RightFoot, LeftFoot};
  // These are the poses that limbs return to, so they must be read before any step writes a new
  // target. A part without a ConfigurableJoint throws here, and the targets after it keep their
  // zero defaults.
  BodyTarget = Target(kBody);
  HeadTarget = Target(kHead);
  UpperRightArmTarget = Target(kUpperRightArm);
  LowerRightArmTarget = Target(kLowerRightArm);
  UpperLeftArmTarget = Target(kUpperLeftArm);
  LowerLeftArmTarget = Target(kLowerLeftArm);
  UpperRightLegTarget = Target(kUpperRightLeg);
  LowerRightLegTarget = Target(kLowerRightLeg);
  UpperLeftLegTarget = Target(kUpperLeftLeg);
  LowerLeftLegTarget = Target(kLowerLeftLeg);
}

// Runs the input steps first, then the gait decision, then the ground check. Whatever GroundCheck
// changes is therefore seen by the branches above it only on the next frame.
void WobController::Update() {
  if (useControls) {
    // Moving and punching need the ground; reaching below also works in the air.
    if (!inAir) {
      PlayerMovement();
      if (canPunch) PlayerPunch();
    }
    PlayerReach();
  }
  if (balanced && useStepPrediction) {
    StepPrediction();
    CenterOfMass();
  }
  // With prediction off, the walk cycle is reset every frame rather than once when the setting
  // changes.
  if (!useStepPrediction) ResetWalkCycle();
  GroundCheck();
  CenterOfMass();
}

// Walking comes first and runs for either kind of character, so the player steps after it can
// overwrite the joint targets it wrote.
void WobController::FixedUpdate() {
  Walking();
  if (useControls) {
    PlayerRotation();
    ResetPlayerPose();
    PlayerGetUpJumping();
  } else if (isPermissionNpcJump) {
    // Lowered before the task starts, so later physics steps do not launch another hop while it
    // stays false.
    isPermissionNpcJump = false;
    StartTask(JumpNpc());
  }
}

// The index is not checked here: it must be a Part value below kPartCount, and PlayerSetup must
// have run.
GameObject& WobController::PartObject(int index) const {
  return *Wob_Parts[static_cast<size_t>(index)];
}

// Looks the joint up on every call instead of caching it, so a removed joint is noticed. The error
// names the part, which points to the object to mend in the scene.
ConfigurableJoint& WobController::Joint(int index) const {
  GameObject& part = PartObject(index);
  ConfigurableJoint* j = part.GetComponent<ConfigurableJoint>();
  if (j == nullptr) throw ScriptError("body part '" + part.name + "' has no ConfigurableJoint");
  return *j;
}

// Same lookup and failure as Joint, for steps that need the part's body rather than its drive.
Rigidbody& WobController::PartBody(int index) const {
  GameObject& part = PartObject(index);
  Rigidbody* b = part.GetComponent<Rigidbody>();
  if (b == nullptr) throw ScriptError("body part '" + part.name + "' has no Rigidbody");
  return *b;
}

// Gives all angular axes the same stiffness and leaves the target rotation alone, so a part can go
// limp or stiffen without losing its pose.
void WobController::ApplyDrive(int index, const JointDrive& drive) const {
  ConfigurableJoint& j = Joint(index);
  j.angularXDrive = drive;
  j.angularYZDrive = drive;
}

void WobController::ApplyArmDrive(const ArmSide& arm, const JointDrive& drive) const {
  ApplyDrive(arm.upperArm, drive);
  ApplyDrive(arm.lowerArm, drive);
}

// Binds the shared arm routines to the right side's fields. Most members are references, so
// setting arm.punching sets punchingRight itself, and the result must not outlive the controller.
// Values are matched by position: swapping the two indices or the two targets would still compile.
WobController::ArmSide WobController::RightArm() {
  return {Side::Right, kUpperRightArm, kLowerRightArm, UpperRightArmTarget, LowerRightArmTarget,
          reachRight, reachRightAxisUsed, punchRight, punchingRight, RightHand,
          &WobController::ResetRightArmAfterPunch};
}

// Keep this list in step with RightArm, entry by entry; a right-hand field left in here would let
// one arm change the other's state.
WobController::ArmSide WobController::LeftArm() {
  return {Side::Left, kUpperLeftArm, kLowerLeftArm, UpperLeftArmTarget, LowerLeftArmTarget,
          reachLeft, reachLeftAxisUsed, punchLeft, punchingLeft, LeftHand,
          &WobController::ResetLeftArmAfterPunch};
}

// Returns what the joint is told to reach, not how the part is turned now. It equals the rest pose
// only until a step calls SetTarget.
Quaternion WobController::Target(int index) const { return Joint(index).targetRotation; }

// Replaces the target outright; the part itself turns only as its drive pulls it there.
void WobController::SetTarget(int index, const Quaternion& target) const { Joint(index).targetRotation = target; }

// Registers members in the order the header declares them. Field entries are settings that scene
// data supplies, State entries are runtime values. The strings are the names scenes use, so
// renaming a member should leave its string as it is.
void WobController::Reflect(TypeBuilder<WobController>& t) {
  t.Field("Root", &WobController::Root)
      .Field("Body", &WobController::Body)
      .Field("Head", &WobController::Head)
      .Field("UpperRightArm", &WobController::UpperRightArm)
      .Field("LowerRightArm", &WobController::LowerRightArm)
      .Field("UpperLeftArm", &WobController::UpperLeftArm)
      .Field("LowerLeftArm", &WobController::LowerLeftArm)
      .Field("UpperRightLeg", &WobController::UpperRightLeg)
      .Field("LowerRightLeg", &WobController::LowerRightLeg)
      .Field("UpperLeftLeg", &WobController::UpperLeftLeg)
      .Field("LowerLeftLeg", &WobController::LowerLeftLeg)
      .Field("RightFoot", &WobController::RightFoot)
      .Field("LeftFoot", &WobController::LeftFoot)
      .Field("RightHand", &WobController::RightHand)
      .Field("LeftHand", &WobController::LeftHand)
      .Field("COMP", &WobController::COMP);
  // A group covers the entries chained after it, here the two hand sensors.
  t.Group("Hand Dependancies").Field("GrabRight", &WobController::GrabRight).Field("GrabLeft", &WobController::GrabLeft);
  t.Group("Input on this player").Field("useControls", &WobController::useControls);
  t.Group("Player Input Axis")
      .Field("forwardBackward", &WobController::forwardBackward)
      .Field("leftRight", &WobController::leftRight)
      .Field("jump", &WobController::jump)
      .Field("reachLeft", &WobController::reachLeft)
      .Field("reachRight", &WobController::reachRight);
  t.Group("Player Input KeyCodes").Field("punchLeft", &WobController::punchLeft).Field("punchRight", &WobController::punchRight);
  t.Group("The Layer Only This Player Is On").Field("thisPlayerLayer", &WobController::thisPlayerLayer);
  t.Group("Movement Properties")
      .Field("forwardIsCameraDirection", &WobController::forwardIsCameraDirection)
      .Field("moveSpeed", &WobController::moveSpeed)
      .Field("turnSpeed", &WobController::turnSpeed)
      .Field("jumpForce", &WobController::jumpForce);
  t.Group("Balance Properties")
      .Field("autoGetUpWhenPossible", &WobController::autoGetUpWhenPossible)
      .Field("useStepPrediction", &WobController::useStepPrediction)
      .Field("balanceHeight", &WobController::balanceHeight)
      .Field("balanceStrength", &WobController::balanceStrength)
      .Field("coreStrength", &WobController::coreStrength)
      .Field("limbStrength", &WobController::limbStrength)
      .Field("StepDuration", &WobController::StepDuration)
      .Field("StepHeight", &WobController::StepHeight)
      .Field("FeetMountForce", &WobController::FeetMountForce);
  t.Group("Reach Properties")
      .Field("reachSensitivity", &WobController::reachSensitivity)
      .Field("armReachStiffness", &WobController::armReachStiffness);
  // requiredForceToBeKO is compared with a contact's relative speed in ImpactContact, so it is a
  // speed in spite of its name.
  t.Group("Actions")
      .Field("canBeKnockoutByImpact", &WobController::canBeKnockoutByImpact)
      .Field("requiredForceToBeKO", &WobController::requiredForceToBeKO)
      .Field("canPunch", &WobController::canPunch)
      .Field("punchForce", &WobController::punchForce);
  // ImpactForce is likewise a speed threshold; its default of 10 against 20 lets a contact sound
  // without a knockout.
  t.Group("Audio")
      .Field("ImpactForce", &WobController::ImpactForce)
      .Field("Impacts", &WobController::Impacts)
      .Field("Hits", &WobController::Hits)
      .Field("SoundSource", &WobController::SoundSource);
  // Includes the flags the contact sensors read, such as inAir and isJumping, as well as the
  // presets and rest targets that PlayerSetup computes.
  t.Group("State")
      .State("timer", &WobController::timer)
      .State("Step_R_timer", &WobController::Step_R_timer)
      .State("Step_L_timer", &WobController::Step_L_timer)
      .State("MouseYAxisArms", &WobController::MouseYAxisArms)
      .State("MouseXAxisArms", &WobController::MouseXAxisArms)
      .State("MouseYAxisBody", &WobController::MouseYAxisBody)
      .State("WalkForward", &WobController::WalkForward)
      .State("WalkBackward", &WobController::WalkBackward)
      .State("StepRight", &WobController::StepRight)
      .State("StepLeft", &WobController::StepLeft)
      .State("Alert_Leg_Right", &WobController::Alert_Leg_Right)
      .State("Alert_Leg_Left", &WobController::Alert_Leg_Left)
      .State("balanced", &WobController::balanced)
      .State("GettingUp", &WobController::GettingUp)
      .State("ResetPose", &WobController::ResetPose)
      .State("isRagdoll", &WobController::isRagdoll)
      .State("isKeyDown", &WobController::isKeyDown)
      .State("moveAxisUsed", &WobController::moveAxisUsed)
      .State("jumpAxisUsed", &WobController::jumpAxisUsed)
      .State("reachLeftAxisUsed", &WobController::reachLeftAxisUsed)
      .State("reachRightAxisUsed", &WobController::reachRightAxisUsed)
      .State("jumping", &WobController::jumping)
      .State("isJumping", &WobController::isJumping)
      .State("inAir", &WobController::inAir)
      .State("punchingRight", &WobController::punchingRight)
      .State("punchingLeft", &WobController::punchingLeft)
      .State("cam", &WobController::cam)
      .State("Direction", &WobController::Direction)
      .State("CenterOfMassPoint", &WobController::CenterOfMassPoint)
      .State("Wob_Parts", &WobController::Wob_Parts)
      .State("BalanceOn", &WobController::BalanceOn)
      .State("PoseOn", &WobController::PoseOn)
      .State("CoreStiffness", &WobController::CoreStiffness)
      .State("ReachStiffness", &WobController::ReachStiffness)
      .State("DriveOff", &WobController::DriveOff)
      .State("HeadTarget", &WobController::HeadTarget)
      .State("BodyTarget", &WobController::BodyTarget)
      .State("UpperRightArmTarget", &WobController::UpperRightArmTarget)
      .State("LowerRightArmTarget", &WobController::LowerRightArmTarget)
      .State("UpperLeftArmTarget", &WobController::UpperLeftArmTarget)
      .State("LowerLeftArmTarget", &WobController::LowerLeftArmTarget)
      .State("UpperRightLegTarget", &WobController::UpperRightLegTarget)
      .State("LowerRightLegTarget", &WobController::LowerRightLegTarget)
      .State("UpperLeftLegTarget", &WobController::UpperLeftLegTarget)
      .State("LowerLeftLegTarget", &WobController::LowerLeftLegTarget);
  t.Group("Player Editor Debug Mode").Field("editorDebugMode", &WobController::editorDebugMode);
  // Opens the State group again, because this flag is declared after editorDebugMode.
  t.Group("State").State("isPermissionNpcJump", &WobController::isPermissionNpcJump);
  // Makes callable by name the two methods that ImpactContact and FeetContact call directly.
  t.Operation("ActivateRagdoll", &WobController::ActivateRagdoll).Operation("PlayerLanded", &WobController::PlayerLanded);
}

}  // namespace tumble
