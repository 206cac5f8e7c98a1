/*
 * Draws from the current positions on every Update, so the markers follow both objects as they
 * move.
 */
#include "sample/DebugMarkers.h"

#include "platform/core/DebugDraw.h"
#include "platform/core/Transform.h"

namespace tumble {

void DebugMarkers::Update() {
  const Vector3 o = transform().position();
  // Red, green and blue stand for x, y and z. The directions are the world's, so turning the
  // object does not turn them.
  DebugDraw::DrawLine(o, o + Vector3::Right() * axisLength, Color::Red());
  DebugDraw::DrawLine(o, o + Vector3::Up() * axisLength, Color::Green());
  DebugDraw::DrawLine(o, o + Vector3::Forward() * axisLength, Color::Blue());
  // The target is optional; without one the axes are drawn alone.
  if (target) {
    const Vector3 p = target->transform().position();
    DebugDraw::DrawWireSphere(p, radius, Color::Yellow());
    DebugDraw::DrawLine(o, p, Color{1.0f, 1.0f, 1.0f, 1.0f});
  }
}

void DebugMarkers::Reflect(TypeBuilder<DebugMarkers>& t) {
  t.Field("target", &DebugMarkers::target).Field("radius", &DebugMarkers::radius).Field("axisLength", &DebugMarkers::axisLength);
}

}  // namespace tumble
