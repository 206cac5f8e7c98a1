/*
 * Collects debug shapes in two function-local static lists. Draw calls only append, so Clear has
 * to run between frames or the shapes of earlier frames stay in the lists.
 */
#include "platform/core/DebugDraw.h"

namespace tumble {

std::vector<DebugDraw::Line>& DebugDraw::Lines() {
  static std::vector<Line> lines;
  return lines;
}

std::vector<DebugDraw::Sphere>& DebugDraw::Spheres() {
  static std::vector<Sphere> spheres;
  return spheres;
}

void DebugDraw::DrawLine(const Vector3& from, const Vector3& to, const Color& color) {
  Lines().push_back({from, to, color});
}

void DebugDraw::DrawWireSphere(const Vector3& center, float radius, const Color& color) {
  Spheres().push_back({center, radius, color});
}

void DebugDraw::Clear() {
  Lines().clear();
  Spheres().clear();
}

}  // namespace tumble
