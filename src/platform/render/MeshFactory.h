#pragma once

#include <memory>
#include <span>

#include "platform/core/Vector3.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshPart.h"

namespace tumble {

// Builds the primitive shapes the game draws, centred on the origin, with unit normals
// and outward winding. Sizes must be positive and finite (std::invalid_argument
// otherwise); segment counts below a shape's minimum are raised to it. Curved shapes come
// with coarser versions (Mesh::lods) at half, a quarter... of their segments, each for the
// sizes on screen where its chords stay within half a pixel of the curve. Boxes, spheres
// and planes are also their unit shape stretched (Mesh::unit), so all of a kind draw as one.
class MeshFactory {
 public:
  enum class Axis { X, Y, Z };

  static std::shared_ptr<Mesh> Box(const Vector3& size);
  static std::shared_ptr<Mesh> Sphere(float radius, int segments = 32, int rings = 16);
  // height is the full length including both caps; a height below 2·radius gives a
  // sphere.
  static std::shared_ptr<Mesh> Capsule(float radius, float height, Axis axis = Axis::Y, int segments = 24,
                                       int capRings = 8);
  // Along y, with both end caps.
  static std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments = 32);
  // Along y: base at -height/2, apex at +height/2.
  static std::shared_ptr<Mesh> Cone(float radius, float height, int segments = 32);
  // In the xz plane, facing +y.
  static std::shared_ptr<Mesh> Plane(float width, float depth, int subdivisions = 1);
  // A box whose edges and corners are rounded by radius (clamped to half the smallest
  // side); segments per full turn of a corner, at least 8.
  static std::shared_ptr<Mesh> RoundedBox(const Vector3& size, float radius, int segments = 16);
  static std::shared_ptr<Mesh> Merge(std::span<const MeshPart> parts);
};

}  // namespace tumble
