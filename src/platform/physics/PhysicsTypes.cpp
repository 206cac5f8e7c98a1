/*
 * Ties physics component classes to their names in the one shared TypeRegistry, so that code
 * holding just a name can find the type.
 */
#include "platform/physics/PhysicsTypes.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/PlaneCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/reflect/TypeRegistry.h"

namespace tumble {

void RegisterPhysicsTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.Register<Rigidbody>("Rigidbody");
  // The concrete collider and joint kinds are entered one by one; Collider and Joint, through
  // which PhysicsWorld handles them, get no entry here.
  r.Register<BoxCollider>("BoxCollider");
  r.Register<SphereCollider>("SphereCollider");
  r.Register<CapsuleCollider>("CapsuleCollider");
  r.Register<PlaneCollider>("PlaneCollider");
  r.Register<ConfigurableJoint>("ConfigurableJoint");
  r.Register<FixedJoint>("FixedJoint");
  r.Register<ConstantForce>("ConstantForce");
}

}  // namespace tumble
