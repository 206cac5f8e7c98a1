#pragma once

#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector3.h"

namespace tumble {

// World-space lines and wire spheres for one frame. Collected headless too (tests can
// read them); only a rendering run draws them. Components draw from OnDrawGizmos, which
// the engine calls while `enabled` is on (the inspector's switch, or --debug-draw).
class DebugDraw {
 public:
  struct Line {
    Vector3 from;
    Vector3 to;
    Color color;
  };
  struct Sphere {
    Vector3 center;
    float radius;
    Color color;
  };

  static inline bool enabled = false;

  static void DrawLine(const Vector3& from, const Vector3& to, const Color& color);
  static void DrawRay(const Vector3& from, const Vector3& direction, const Color& color) {
    DrawLine(from, from + direction, color);
  }
  static void DrawWireSphere(const Vector3& center, float radius, const Color& color);

  static const std::vector<Line>& lines() { return Lines(); }
  static const std::vector<Sphere>& spheres() { return Spheres(); }
  static void Clear();

 private:
  static std::vector<Line>& Lines();
  static std::vector<Sphere>& Spheres();
};

}  // namespace tumble
