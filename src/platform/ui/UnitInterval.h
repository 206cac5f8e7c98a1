#pragma once

#include <cmath>

#include "platform/reflect/FieldCodec.h"

namespace tumble {

// A float that stays within 0..1 whatever is assigned (NaN reads as 0), so game code can
// write `image->fillAmount = progress` without clamping first.
class UnitInterval {
 public:
  constexpr UnitInterval() = default;
  UnitInterval(float v) : value_(Clamp(v)) {}  // NOLINT: assigned like a float
  UnitInterval& operator=(float v) {
    value_ = Clamp(v);
    return *this;
  }
  constexpr operator float() const { return value_; }  // NOLINT: read like a float

 private:
  static float Clamp(float v) { return std::isnan(v) ? 0.0f : std::fmin(std::fmax(v, 0.0f), 1.0f); }

  float value_ = 1.0f;
};

// Scene data outside 0..1 is a mistake in the file, so it is an error rather than clamped.
template <>
struct FieldCodec<UnitInterval> {
  static constexpr const char* kName = "float 0..1";
  static UnitInterval Read(const nlohmann::json& j, LoadContext& ctx);
  static void Write(const UnitInterval& v, nlohmann::json& out);
};

}  // namespace tumble
