#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputAxis.h"

namespace tumble {

// The named axes and buttons game code asks for, read from assets/input.json:
//
//   { "axes": [
//       { "name": "Horizontal", "positive": ["D", "Right"], "negative": ["A", "Left"],
//         "sensitivity": 3, "gravity": 3, "deadZone": 0.001, "snap": true },
//       { "name": "Fire1", "positive": ["Left Ctrl"], "mouseButton": "left",
//         "sensitivity": 1000, "gravity": 1000 },
//       { "name": "Mouse X", "mouseMotion": "x", "sensitivity": 0.1 } ] }
//
// Every field but "name" is optional (defaults as in InputAxis). Key names are SDL key
// names, case-insensitive; mouse buttons are "left", "middle", "right", "x1", "x2";
// "mouseMotion" is "x" or "y" and excludes keys and buttons. Unknown fields are errors,
// so a misspelt "sensitivty" cannot silently fall back to a default.
class InputMap {
 public:
  // Throw InputLoadError naming the file, the JSON path and what was expected.
  static InputMap LoadFile(const std::string& path);
  static InputMap Parse(const std::string& text, const std::string& fileName);

  const std::vector<InputAxis>& axes() const { return axisList; }
  const InputAxis* Find(std::string_view name) const;
  // Index into axes(), or -1.
  int IndexOf(std::string_view name) const;
  const std::string& fileName() const { return sourceName; }

 private:
  static InputMap FromJson(const nlohmann::json& root, const std::string& fileName);

  std::vector<InputAxis> axisList;
  std::map<std::string, int, std::less<>> indexByName;
  std::string sourceName;
};

}  // namespace tumble
