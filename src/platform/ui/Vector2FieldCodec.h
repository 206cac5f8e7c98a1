#pragma once

#include "platform/core/Vector2.h"
#include "platform/reflect/FieldCodec.h"

namespace tumble {

// Layout values (anchors, pivots, sizes, positions) are written [x, y].
template <>
struct FieldCodec<Vector2> {
  static constexpr const char* kName = "Vector2";
  static Vector2 Read(const nlohmann::json& j, LoadContext&) {
    codec_detail::ExpectArray(j, 2, "a vector [x, y]");
    return {j[0].get<float>(), j[1].get<float>()};
  }
  static nlohmann::json Write(const Vector2& v) { return {v.x, v.y}; }
};

}  // namespace tumble
