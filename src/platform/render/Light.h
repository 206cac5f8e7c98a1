#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/TypeBuilder.h"
#include "platform/render/DirectionalLight.h"

namespace tumble {

// The scene's sun. It shines along its object's +z; the first enabled light of a scene
// lights it, and a scene without one has ambient light only.
class Light : public Component {
 public:
  enum class Type { Directional };

  Type type = Type::Directional;
  Color color = Color::White();
  float intensity = 1.0f;
  bool shadows = true;
  // 1 leaves only ambient light in full shadow.
  float shadowStrength = 1.0f;

  DirectionalLight ToDirectionalLight() const;

  static void Reflect(TypeBuilder<Light>& t);
};

template <>
struct EnumNames<Light::Type> {
  static constexpr const char* names[] = {"Directional"};
};

}  // namespace tumble
