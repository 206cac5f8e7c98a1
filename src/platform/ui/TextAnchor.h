#pragma once

#include "platform/reflect/FieldCodec.h"

namespace tumble {

// Where a text block sits inside its rectangle; the horizontal part also aligns the
// lines of wrapped text against each other.
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

template <>
struct EnumNames<TextAnchor> {
  static constexpr const char* names[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                          "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
};

// 0 left / upper, 1 centre / middle, 2 right / lower.
constexpr int HorizontalPart(TextAnchor a) { return static_cast<int>(a) % 3; }
constexpr int VerticalPart(TextAnchor a) { return static_cast<int>(a) / 3; }

}  // namespace tumble
