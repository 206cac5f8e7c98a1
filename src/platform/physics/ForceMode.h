#pragma once

#include "platform/reflect/FieldCodec.h"

namespace tumble {

// How Rigidbody::AddForce reads its vector. Force and Acceleration act over one physics
// step (Δv = F·h/m and a·h); Impulse and VelocityChange act at once (Δv = J/m and Δv).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

template <>
struct EnumNames<ForceMode> {
  static constexpr const char* names[] = {"Force", "Acceleration", "Impulse", "VelocityChange"};
};

}  // namespace tumble
