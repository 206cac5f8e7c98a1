/*
 * Turns the light component into a DirectionalLight, reading the direction from its object's
 * transform at each call, and names the fields that reflection exposes.
 */
#include "platform/render/Light.h"

#include "platform/core/Transform.h"

namespace tumble {

DirectionalLight Light::ToDirectionalLight() const {
  // The type is not copied, as Directional is its only value.
  DirectionalLight light;
  light.direction = transform().forward();
  light.color = color;
  light.intensity = intensity;
  light.castsShadows = shadows;
  light.shadowStrength = shadowStrength;
  return light;
}

void Light::Reflect(TypeBuilder<Light>& t) {
  t.Field("lightType", &Light::type)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("shadows", &Light::shadows)
      .Field("shadowStrength", &Light::shadowStrength);
}

}  // namespace tumble
