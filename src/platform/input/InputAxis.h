#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tumble {

// One named axis or button of the input map, with its device bindings resolved.
struct InputAxis {
  enum class MouseMotion { None, X, Y };

  std::string name;
  // SDL keycodes (layout keys, as SDL names them: "A", "Left", "Space", "Left Ctrl").
  std::vector<int32_t> positiveKeys;
  std::vector<int32_t> negativeKeys;
  // SDL button index (1 left, 2 middle, 3 right, 4 x1, 5 x2), 0 for none; pushes positive.
  int mouseButton = 0;
  // A motion axis reads mouse movement instead of keys: raw = pixels this frame times
  // sensitivity, unsmoothed and unclamped. Y counts upward movement as positive.
  MouseMotion mouseMotion = MouseMotion::None;
  // Units per second toward a non-zero raw value.
  float sensitivity = 3.0f;
  // Units per second back toward 0 once the raw value is 0.
  float gravity = 3.0f;
  // Raw values smaller than this count as 0 (for analog sources such as the touch stick).
  float deadZone = 0.001f;
  // When the raw value turns to the other sign, the value restarts from 0.
  bool snap = false;
  bool invert = false;

  bool IsMouseMotion() const { return mouseMotion != MouseMotion::None; }
};

}  // namespace tumble
