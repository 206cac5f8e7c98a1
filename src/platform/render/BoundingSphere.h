/*
 * A sphere given by centre and radius; the default radius is zero.
 */
#pragma once

#include "platform/core/Vector3.h"

namespace tumble {

struct BoundingSphere {
  Vector3 centre;
  float radius = 0.0f;
};

}  // namespace tumble
