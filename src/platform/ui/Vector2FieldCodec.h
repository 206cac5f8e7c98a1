#pragma once

#include "platform/core/Vector2.h"
#include "platform/reflect/FieldCodec.h"

namespace tumble {

// Layout values (anchors, pivots, sizes, positions) are written [x, y].
template <>
struct FieldCodec<Vector2> {
  static constexpr const char* kName = "Vector2";
  static Vector2 Read(const nlohmann::json& j, LoadContext&) {
    const auto v = codec_detail::Numbers(j, 2, "a vector [x, y]");
    return {v[0], v[1]};
  }
  static nlohmann::json Write(const Vector2& v) { return {v.x, v.y}; }
};

}  // namespace tumble
