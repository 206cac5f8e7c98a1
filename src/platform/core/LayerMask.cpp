/*
 * Keeps two process-wide tables: the layer names and one 32-bit collision mask per layer, with all
 * bits set at the start. Bit b of mask a tells whether layers a and b collide. SetCollision writes
 * both directions, which keeps the table symmetric and lets LayersCollide read just one.
 */
#include "platform/core/LayerMask.h"

namespace tumble {

std::array<std::string, LayerMask::kCount>& LayerMask::Names() {
  static std::array<std::string, kCount> names = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
  return names;
}

std::array<unsigned, LayerMask::kCount>& LayerMask::CollisionMasks() {
  static std::array<unsigned, kCount> masks = [] {
    std::array<unsigned, kCount> m{};
    m.fill(0xFFFFFFFFu);
    return m;
  }();
  return masks;
}

int LayerMask::NameToLayer(const std::string& name) {
  // Unnamed slots hold empty strings, so without this check an empty name would match one of them.
  if (name.empty()) return -1;
  const auto& names = Names();
  for (int i = 0; i < kCount; ++i) {
    if (names[i] == name) return i;
  }
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  return layer >= 0 && layer < kCount ? Names()[layer] : std::string();
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  unsigned mask = 0;
  for (const std::string& n : names) {
    const int layer = NameToLayer(n);
    // Unknown names add nothing. "Default" and "Water" are layers 0 and 4 in the built-in table,
    // giving 1 + 16 = 17.
    if (layer >= 0) mask |= 1u << layer;
  }
  return static_cast<int>(mask);
}

void LayerMask::SetLayerName(int layer, const std::string& name) {
  if (layer >= 0 && layer < kCount) Names()[layer] = name;
}

void LayerMask::SetCollision(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= kCount || b >= kCount) return;
  auto& m = CollisionMasks();
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
}

bool LayerMask::LayersCollide(int a, int b) {
  // Layers outside the table count as colliding, the same as the default for those inside.
  if (a < 0 || b < 0 || a >= kCount || b >= kCount) return true;
  return (CollisionMasks()[a] >> b) & 1u;
}

void LayerMask::ResetToDefaults() {
  Names() = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
  CollisionMasks().fill(0xFFFFFFFFu);
}

}  // namespace tumble
