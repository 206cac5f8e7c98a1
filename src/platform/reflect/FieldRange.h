#pragma once

#include <string>

#include "platform/core/Vector3.h"

namespace tumble {

// The values a number field accepts, given once where the field is reflected so the
// loader and the inspector keep to the same bounds. A vector checks each component.
struct FieldRange {
  float min;
  float max;

  bool Contains(float v) const { return v >= min && v <= max; }
  // Throws FieldError naming the range and the value.
  void Check(float v) const;
  void Check(const Vector3& v) const;
  std::string Describe() const;
};

}  // namespace tumble
