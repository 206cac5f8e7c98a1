#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/List.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/physics/JointDrive.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/tasks/Task.h"

namespace tumble {

class AudioClip;
class AudioSource;
class Camera;
class ConfigurableJoint;
class HandContact;
class Rigidbody;

// The active ragdoll: thirteen jointed bodies that stand only because their joint
// drives pull them towards target rotations. One controller drives one character, either
// from the input axes (useControls) or on its own (balance, predicted steps, a hop timer).
//
// Every pose is a target rotation written into a joint; every change of stiffness is a
// drive preset written into a joint's angular X drive and then its angular YZ drive.
// The two passes run their steps in a fixed order, and later steps overwrite targets that
// earlier ones wrote, so the order is part of the behaviour.
class WobController : public Component {
 public:
  // Body parts, in rig index order; afterwards used only through Wob_Parts.
  Ref<GameObject> Root;
  Ref<GameObject> Body;
  Ref<GameObject> Head;
  Ref<GameObject> UpperRightArm;
  Ref<GameObject> LowerRightArm;
  Ref<GameObject> UpperLeftArm;
  Ref<GameObject> LowerLeftArm;
  Ref<GameObject> UpperRightLeg;
  Ref<GameObject> LowerRightLeg;
  Ref<GameObject> UpperLeftLeg;
  Ref<GameObject> LowerLeftLeg;
  Ref<GameObject> RightFoot;
  Ref<GameObject> LeftFoot;
  Ref<Rigidbody> RightHand;
  Ref<Rigidbody> LeftHand;
  Ref<GameObject> COMP;

  // Hand Dependancies
  Ref<HandContact> GrabRight;
  Ref<HandContact> GrabLeft;

  // Input on this player
  bool useControls = true;

  // Player Input Axis
  std::string forwardBackward = "Vertical";
  std::string leftRight = "Horizontal";
  std::string jump = "Jump";
  std::string reachLeft = "Fire1";
  std::string reachRight = "Fire2";

  // Player Input KeyCodes
  std::string punchLeft = "q";
  std::string punchRight = "e";

  // The Layer Only This Player Is On
  std::string thisPlayerLayer = "Player_1";

  // Movement Properties
  bool forwardIsCameraDirection = true;
  float moveSpeed = 10.0f;
  float turnSpeed = 6.0f;
  float jumpForce = 18.0f;

  // Balance Properties
  bool autoGetUpWhenPossible = true;
  bool useStepPrediction = true;
  float balanceHeight = 2.5f;
  float balanceStrength = 5000.0f;
  float coreStrength = 1500.0f;
  float limbStrength = 500.0f;
  float StepDuration = 0.2f;
  float StepHeight = 1.7f;
  float FeetMountForce = 25.0f;

  // Reach Properties
  float reachSensitivity = 25.0f;
  float armReachStiffness = 2000.0f;

  // Actions
  bool canBeKnockoutByImpact = true;
  float requiredForceToBeKO = 20.0f;
  bool canPunch = true;
  float punchForce = 15.0f;

  // Audio
  float ImpactForce = 10.0f;
  List<std::shared_ptr<AudioClip>> Impacts;
  List<std::shared_ptr<AudioClip>> Hits;
  Ref<AudioSource> SoundSource;

 private:
  float timer = 0.0f;
  float Step_R_timer = 0.0f;
  float Step_L_timer = 0.0f;
  float MouseYAxisArms = 0.0f;
  float MouseXAxisArms = 0.0f;
  float MouseYAxisBody = 0.0f;
  bool WalkForward = false;
  bool WalkBackward = false;
  bool StepRight = false;
  bool StepLeft = false;
  bool Alert_Leg_Right = false;
  bool Alert_Leg_Left = false;
  bool balanced = true;
  bool GettingUp = false;
  bool ResetPose = false;
  bool isRagdoll = false;
  bool isKeyDown = false;
  bool moveAxisUsed = false;
  bool jumpAxisUsed = false;
  bool reachLeftAxisUsed = false;
  bool reachRightAxisUsed = false;

 public:
  // State the sensors reach; not set by scene data.
  bool jumping = false;
  bool isJumping = false;
  bool inAir = false;
  bool punchingRight = false;
  bool punchingLeft = false;

 private:
  Ref<Camera> cam;
  Vector3 Direction;
  Vector3 CenterOfMassPoint;
  List<Ref<GameObject>> Wob_Parts;
  JointDrive BalanceOn{};
  JointDrive PoseOn{};
  JointDrive CoreStiffness{};
  JointDrive ReachStiffness{};
  JointDrive DriveOff{};
  Quaternion HeadTarget{0, 0, 0, 0};
  Quaternion BodyTarget{0, 0, 0, 0};
  Quaternion UpperRightArmTarget{0, 0, 0, 0};
  Quaternion LowerRightArmTarget{0, 0, 0, 0};
  Quaternion UpperLeftArmTarget{0, 0, 0, 0};
  Quaternion LowerLeftArmTarget{0, 0, 0, 0};
  Quaternion UpperRightLegTarget{0, 0, 0, 0};
  Quaternion LowerRightLegTarget{0, 0, 0, 0};
  Quaternion UpperLeftLegTarget{0, 0, 0, 0};
  Quaternion LowerLeftLegTarget{0, 0, 0, 0};

 public:
  // Player Editor Debug Mode
  bool editorDebugMode = false;

 private:
  bool isPermissionNpcJump = true;

 public:
  // Rig indices of Wob_Parts.
  enum Part {
    kRoot, kBody, kHead, kUpperRightArm, kLowerRightArm, kUpperLeftArm, kLowerLeftArm,
    kUpperRightLeg, kLowerRightLeg, kUpperLeftLeg, kLowerLeftLeg, kRightFoot, kLeftFoot, kPartCount
  };

  // Engine handlers: the creation step, the per-frame pass, the physics-step pass.
  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDrawGizmos() override;

  void ActivateRagdoll();
  void PlayerLanded();

  static void Reflect(TypeBuilder<WobController>& t);

 private:
  friend class WobControllerProbe;  // tests read and set private state by name

  void PlayerSetup();
  void GroundCheck();
  void DeactivateRagdoll();
  void ResetPlayerPose();
  void CenterOfMass();
  void StepPrediction();
  void ResetWalkCycle();
  void Walking();
  void PlayerMovement();
  void PlayerRotation();
  void PlayerGetUpJumping();
  Task JumpNpc();
  void PlayerReach();
  void PlayerPunch();
  Task ResetRightArmAfterPunch();
  Task ResetLeftArmAfterPunch();

  // One side's arm and the fields of that side, so that reaching, punching and the drive
  // changes run one routine for either side.
  enum class Side { Right, Left };
  struct ArmSide {
    Side side;
    int upperArm;
    int lowerArm;
    const Quaternion& upperArmTarget;  // the rest targets
    const Quaternion& lowerArmTarget;
    const std::string& reachAxis;  // reachRight, reachLeft
    bool& reachAxisUsed;           // reachRightAxisUsed, reachLeftAxisUsed
    const std::string& punchAxis;  // punchRight, punchLeft
    bool& punching;                // punchingRight, punchingLeft
    Ref<Rigidbody>& hand;          // RightHand, LeftHand
    Task (WobController::*resetAfterPunch)();
  };
  ArmSide RightArm();
  ArmSide LeftArm();
  // One side of the gait: its step, the step it hands over to, its foot and legs, the other
  // side's upper leg that its step pushes, and how fast its legs ease to rest when idle.
  struct LegSide {
    bool& step;        // StepRight, StepLeft
    float& stepTimer;  // Step_R_timer, Step_L_timer
    bool& nextStep;    // StepLeft, StepRight
    int foot;
    int upperLeg;
    int lowerLeg;
    int otherUpperLeg;
    const Quaternion& upperLegTarget;  // the rest targets
    const Quaternion& lowerLegTarget;
    float upperLegEase;  // per second
    float lowerLegEase;
  };
  LegSide RightLeg();
  LegSide LeftLeg();

  void WalkingSide(const LegSide& leg, float dt);
  void PlayerReachSide(const ArmSide& arm);
  void PlayerPunchSide(const ArmSide& arm);
  Task ResetArmAfterPunch(ArmSide arm);

  // Rig access: a part without its body or joint ends the pass like a missing reference.
  GameObject& PartObject(int index) const;
  ConfigurableJoint& Joint(int index) const;
  Rigidbody& PartBody(int index) const;
  void ApplyDrive(int index, const JointDrive& drive) const;
  void ApplyArmDrive(const ArmSide& arm, const JointDrive& drive) const;
  void ApplyBalanceDrives(const JointDrive& root, const JointDrive& limbs);
  void ApplyLegDrives(const JointDrive& drive) const;
  Quaternion Target(int index) const;
  void SetTarget(int index, const Quaternion& target) const;
  // Adds d to the x of a joint's current target, built from four components.
  void AddTargetX(int index, float d) const;
  void PressFoot(int index) const;
  void StepOffsets(int upper, int lower, int other) const;
  static float Bounded(float value, float bound, float increment);
};

}  // namespace tumble
