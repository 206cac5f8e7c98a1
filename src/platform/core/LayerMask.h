#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tumble {

// The project's table of 32 named layers and which pairs of layers never collide.
class LayerMask {
 public:
  static constexpr int kCount = 32;

  // -1 when no layer has that name.
  static int NameToLayer(const std::string& name);
  static std::string LayerToName(int layer);
  static int GetMask(const std::vector<std::string>& names);
  static constexpr int kEverything = -1;

  static void SetLayerName(int layer, const std::string& name);
  static void SetCollision(int a, int b, bool collide);
  static bool LayersCollide(int a, int b);
  // Back to the built-in table (Default, TransparentFX, Ignore Raycast, Water, UI).
  static void ResetToDefaults();

 private:
  static std::array<std::string, kCount>& Names();
  static std::array<unsigned, kCount>& CollisionMasks();
};

}  // namespace tumble
