#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Rigidbody;

// A trigger volume that puts a loose prop back at its reset point, velocity untouched.
class ObjectOutOfBound : public Component {
 public:
  Ref<GameObject> objResetPoint;

  void OnTriggerEnter(Collider& other) override;

  static void Reflect(TypeBuilder<ObjectOutOfBound>& t);

 private:
  Ref<Rigidbody> rb;
};

}  // namespace tumble
