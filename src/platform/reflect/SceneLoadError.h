#pragma once

#include <stdexcept>

namespace tumble {

// A scene, prefab or settings file that cannot be loaded; the message names the file,
// the JSON path or line, and what was expected.
class SceneLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tumble
