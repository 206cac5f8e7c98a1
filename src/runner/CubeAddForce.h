#pragma once

#include "platform/core/Component.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/tasks/Task.h"

namespace tumble {

// A sliding cube: it shoots out to targetVector in 0.5 s, slides back to where it started
// in 2 s, pauses 0 or 1 s and goes again, for ever. Its positions are local to its parent,
// so it rides on whatever carries it. Switched off, it stops; switched on again, it starts
// a new cycle.
class CubeAddForce : public Component {
 public:
  Vector3 targetVector;  // the far end of the slide, in the parent's coordinates

  void Awake() override;
  void OnEnable() override;

  Task ToRightMove();
  Task ToLeftMove();

  static void Reflect(TypeBuilder<CubeAddForce>& t);

 private:
  Vector3 startVector;  // the near end: the local position at creation
};

}  // namespace tumble
