/*
 * Checks numbers against a field's bounds and words the error, using the shortest float text for
 * limits and value alike.
 */
#include "platform/reflect/FieldRange.h"

#include "platform/core/FloatText.h"
#include "platform/reflect/FieldError.h"

namespace tumble {

namespace {

std::string Number(float v) { return FloatText::Shortest(v); }

}  // namespace

std::string FieldRange::Describe() const { return "from " + Number(min) + " to " + Number(max); }

// Both limits are accepted. NaN fails each comparison in Contains, so it is refused too.
void FieldRange::Check(float v) const {
  if (!Contains(v)) throw FieldError("expected a number " + Describe() + ", got " + Number(v));
}

void FieldRange::Check(const Vector3& v) const {
  if (!Contains(v.x) || !Contains(v.y) || !Contains(v.z)) {
    throw FieldError("expected each component " + Describe() + ", got [" + Number(v.x) + ", " + Number(v.y) + ", " +
                     Number(v.z) + "]");
  }
}

}  // namespace tumble
