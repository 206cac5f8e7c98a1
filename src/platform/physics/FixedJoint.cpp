/*
 * Locks the three linear and three angular axes of a joint, so neither body can move relative to
 * the other along any.
 */
#include "platform/physics/FixedJoint.h"

namespace tumble {

void FixedJoint::Reflect(TypeBuilder<FixedJoint>& t) { ReflectCommon(t); }

Joint::Layout FixedJoint::Describe() const {
  Layout l;
  l.linear = {ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked};
  l.angular = {ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked, ConfigurableJointMotion::Locked};
  return l;
}

}  // namespace tumble
