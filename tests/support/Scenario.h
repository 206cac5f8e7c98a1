#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"

namespace tumble {
class SceneLoader;
}

namespace tumble::test {

// A real scene file loaded headless, driven frame by frame with scripted input, the way
// `tumble --headless --input` runs it. Reflected fields, private state included, are read
// and written by name.
class Scenario {
 public:
  // A field value that wins over scene data, as the command line's settings do.
  struct FieldOverride {
    std::string type;
    std::string field;
    nlohmann::json value;
  };

  explicit Scenario(const std::string& sceneName, float frameDt = 1.0f / 60.0f,
                    const std::vector<FieldOverride>& overrides = {});
  ~Scenario();

  Scene& scene() { return runner_->scene(); }
  SceneRunner& runner() { return *runner_; }

  // Runs whole frames; the input set by SetAxis holds until changed.
  void Frames(int count);
  void Seconds(float seconds);
  // Runs frames until the predicate holds or the time runs out; returns whether it held.
  template <class F>
  bool RunUntil(float maxSeconds, F&& predicate) {
    const int frames = static_cast<int>(maxSeconds / frameDt_ + 0.5f);
    for (int i = 0; i < frames; ++i) {
      if (predicate()) return true;
      Frames(1);
    }
    return predicate();
  }

  // Raw value of a named axis, as a script event would set it; nullopt hands it back.
  void SetAxis(const std::string& axis, float value);
  void ReleaseAxis(const std::string& axis);
  // A click on the UI object at this path in the next frame, as a script's "click" event.
  void Click(const std::string& objectPath);

  GameObject& Object(const std::string& path);
  template <class T>
  T& Get(const std::string& path) {
    T* c = Object(path).GetComponent<T>();
    if (c == nullptr) throw std::runtime_error("'" + path + "' has no such component");
    return *c;
  }
  // A reflected field of the first component named `type` on the object at `path`.
  nlohmann::json Field(const std::string& path, const std::string& type, const std::string& field);
  void SetField(const std::string& path, const std::string& type, const std::string& field, const nlohmann::json& v);
  bool Flag(const std::string& path, const std::string& field) { return Field(path, "WobController", field).get<bool>(); }

  // Every rigid body in the scene has finite position and velocity.
  bool AllFinite();
  float frameDt() const { return frameDt_; }

 private:
  Component& ComponentByName(const std::string& path, const std::string& type);

  float frameDt_;
  std::unique_ptr<SceneLoader> loader_;
  std::unique_ptr<SceneRunner> runner_;
};

}  // namespace tumble::test
