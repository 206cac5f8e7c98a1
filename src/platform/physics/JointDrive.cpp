/*
 * Converts a JointDrive to and from JSON: Read passes each known key's value through NonNegative
 * into a default drive and throws FieldError at a bad one, so no half-read drive is returned,
 * while Write produces the same three keys.
 */
#include "platform/physics/JointDrive.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/reflect/ValueText.h"

namespace tumble {

namespace {

constexpr const char* kExpected =
    "a drive {\"positionSpring\": number, \"positionDamper\": number, \"maximumForce\": number or \"Infinity\"}";

float NonNegative(const nlohmann::json& j, const std::string& key, bool infinityAllowed) {
  // Only this exact spelling counts, and only for maximumForce; as a spring or damper the same
  // string goes on to the number check.
  if (infinityAllowed && j.is_string() && j.get<std::string>() == "Infinity") return Mathf::kInfinity;
  const std::string what = key + " to be a number >= 0" + (infinityAllowed ? " or \"Infinity\"" : "");
  const float v = codec_detail::Number(j, what.c_str());
  // Zero passes, so a drive can be switched off with 0.
  if (v < 0.0f) throw FieldError("expected " + what + ", got " + ValueText::Of(j));
  return v;
}

}  // namespace

JointDrive FieldCodec<JointDrive>::Read(const nlohmann::json& j, LoadContext&) {
  if (!j.is_object()) throw FieldError(std::string("expected ") + kExpected + ", got " + codec_detail::KindOf(j));
  JointDrive d;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "positionSpring") {
      d.positionSpring = NonNegative(it.value(), it.key(), false);
    } else if (it.key() == "positionDamper") {
      d.positionDamper = NonNegative(it.value(), it.key(), false);
    } else if (it.key() == "maximumForce") {
      d.maximumForce = NonNegative(it.value(), it.key(), true);
    } else {
      // A misspelt key would otherwise leave its field silently at the default.
      throw FieldError("unknown drive key " + ValueText::Quoted(it.key()) + "; expected " + kExpected);
    }
  }
  return d;
}

void FieldCodec<JointDrive>::Write(const JointDrive& d, nlohmann::json& out) {
  // JSON has no infinite number and nlohmann would dump one as null, so the string Read accepts
  // goes out instead.
  nlohmann::json max = std::isinf(d.maximumForce) ? nlohmann::json("Infinity") : nlohmann::json(d.maximumForce);
  out = {{"positionSpring", d.positionSpring}, {"positionDamper", d.positionDamper}, {"maximumForce", max}};
}

}  // namespace tumble
