#pragma once

#include "platform/reflect/FieldCodec.h"

namespace tumble {

// Axes along or about which a body may not move, in world axes. Flags combine with |.
enum class RigidbodyConstraints : unsigned {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
  FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
  FreezeAll = FreezePosition | FreezeRotation,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
  return (set & flags) != RigidbodyConstraints::None;
}

// Scene data names one flag ("FreezeRotation") or lists several (["FreezePositionY", "FreezeRotationX"]).
template <>
struct FieldCodec<RigidbodyConstraints> {
  static constexpr const char* kName = "RigidbodyConstraints";
  static RigidbodyConstraints Read(const nlohmann::json& j, LoadContext& ctx);
  static void Write(RigidbodyConstraints v, nlohmann::json& out);
};

}  // namespace tumble
