#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Mathf.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/core/ObjectMemory.h"
#include "platform/physics/ConfigurableJointMotion.h"
#include "platform/physics/ObjectStore.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeBuilder.h"

struct btJointFeedback;

namespace tumble {

class DriveConstraint;
class PhysicsWorld;

// Holds the Rigidbody on this object (body B) to connectedBody (body A), or to the world
// when connectedBody is not set. The joint is made at the next step after it is enabled,
// from the poses the two bodies have then; changing connectedBody remakes it. A joint whose
// load reaches breakForce (N) or breakTorque (N·m) in a step breaks: it is removed from its
// object, so GetComponent finds it no more.
class Joint : public Component {
 public:
  TUMBLE_OBJECT_MEMORY

  Ref<Rigidbody> connectedBody;
  float breakForce = Mathf::kInfinity;
  float breakTorque = Mathf::kInfinity;
  bool enableCollision = false;  // between the two bodies

  Joint();
  ~Joint() override;

  // The force and torque the joint put on this body in the last step. Measuring them costs the
  // solver a little on every row, so a joint that cannot break measures them from the step
  // after they are first asked for (zero until then).
  Vector3 currentForce() const;
  Vector3 currentTorque() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDrawGizmos() override;

 protected:
  // How the joint is made, in this object's local space.
  struct Layout {
    Vector3 anchor;
    Vector3 axis{1, 0, 0};           // joint X
    Vector3 secondaryAxis{0, 1, 0};  // joint Y
    std::array<ConfigurableJointMotion, 3> linear{};  // along joint X, Y, Z
    std::array<ConfigurableJointMotion, 3> angular{};  // twist about X, swing about Y and Z
    float lowTwistDegrees = 0.0f;
    float highTwistDegrees = 0.0f;
    float swingYDegrees = 0.0f;
    float swingZDegrees = 0.0f;
  };
  virtual Layout Describe() const = 0;
  // Called before every step while the constraint exists, to pass edited field values on.
  virtual void PassValues(DriveConstraint& constraint) { (void)constraint; }
  // Called when the constraint is made: the next PassValues must pass everything on.
  virtual void ForgetPassed() {}
  // Passes motions and limits on.
  static void PassLayout(DriveConstraint& constraint, const Layout& layout);

  template <class T>
  static void ReflectCommon(TypeBuilder<T>& t) {
    t.template Field<Ref<Rigidbody>>("connectedBody", &T::connectedBody)
        .template Field<float>("breakForce", &T::breakForce)
        .template Field<float>("breakTorque", &T::breakTorque)
        .template Field<bool>("enableCollision", &T::enableCollision);
  }

 private:
  friend class PhysicsWorld;

  // Makes the constraint once both bodies are built; false while it has to wait.
  bool Build(PhysicsWorld& world);
  void Release();
  // Attaches feedback_ while a break check or a reader needs it.
  void SyncFeedback();
  // Before a step: made again if connectedBody changed; otherwise edited values passed on and
  // the joint listed for the break check.
  void PrepareStep();
  // PrepareStep but for the listing: it touches nothing but this joint and its constraint, so
  // other joints may be prepared at the same time. When the joint must be made again it does
  // nothing and says so.
  bool PrepareStepAlone();
  // After a step: whether the load reached a break threshold.
  bool Overloaded() const;
  bool Breakable() const { return !std::isinf(breakForce) || !std::isinf(breakTorque); }
  void ReportOnce(const std::string& problem);

  PhysicsWorld* world_ = nullptr;
  bool pending_ = false;
  bool reported_ = false;
  bool broken_ = false;
  mutable bool watched_ = false;  // currentForce or currentTorque was asked for
  bool measuring_ = false;        // the constraint fills feedback_
  ObjectStore<DriveConstraint>::Handle constraint_;
  std::unique_ptr<btJointFeedback> feedback_;
  Rigidbody* builtA_ = nullptr;  // null: the world
  Rigidbody* builtB_ = nullptr;
};

}  // namespace tumble
