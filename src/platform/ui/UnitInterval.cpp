/*
 * Converts UnitInterval fields from and to JSON, refusing out-of-range input.
 */
#include "platform/ui/UnitInterval.h"

#include <nlohmann/json.hpp>

#include "platform/reflect/ValueText.h"

namespace tumble {

UnitInterval FieldCodec<UnitInterval>::Read(const nlohmann::json& j, LoadContext&) {
  const float v = codec_detail::Number(j, "a number from 0 to 1");
  // The negated test also catches NaN, which fails both comparisons; exactly 0 and 1 pass.
  if (!(v >= 0.0f && v <= 1.0f)) throw FieldError("expected a number from 0 to 1, got " + ValueText::Of(j));
  return v;
}

void FieldCodec<UnitInterval>::Write(const UnitInterval& v, nlohmann::json& out) { out = static_cast<float>(v); }

}  // namespace tumble
