#pragma once

#include "platform/core/Mathf.h"
#include "platform/reflect/FieldCodec.h"

namespace tumble {

// A spring that pulls a joint axis towards its target rotation: torque =
// positionSpring · angle − positionDamper · angular speed, at most maximumForce.
struct JointDrive {
  float positionSpring = 0.0f;   // N·m per radian
  float positionDamper = 0.0f;   // N·m·s per radian
  float maximumForce = Mathf::kInfinity;  // N·m

  bool operator==(const JointDrive&) const = default;
};

// Scene data: {"positionSpring": 500, "positionDamper": 0, "maximumForce": "Infinity" or a number};
// a missing key keeps its default.
template <>
struct FieldCodec<JointDrive> {
  static constexpr const char* kName = "JointDrive";
  static JointDrive Read(const nlohmann::json& j, LoadContext& ctx);
  static void Write(const JointDrive& d, nlohmann::json& out);
};

}  // namespace tumble
