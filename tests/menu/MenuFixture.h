#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Registration.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/reflect/TypeInfo.h"
#include "platform/sceneio/ProjectSettings.h"
#include "platform/sceneio/SceneLoader.h"
#include "platform/system/Application.h"

namespace tumble::test {

// A small scene written in the test, loaded through the real loader with every game type
// registered, run frame by frame in the app's order (input, then the scene's frame).
class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    Debug::SetEcho(false);
    Debug::ClearCapture();
    RegisterAllTypes();
    ProjectSettings::LoadFile(std::string(TUMBLE_SOURCE_DIR) + "/assets/project.json");
    Input::Reset();
    Input::LoadMap(std::string(TUMBLE_SOURCE_DIR) + "/assets/input.json");
  }

  void TearDown() override {
    runner.reset();
    Input::Reset();
    Application::SetLanguageOverride(std::nullopt);
    Debug::SetEcho(true);
  }

  // `objects` is the body of a scene's "objects" array.
  void Load(const std::string& objects) {
    runner = std::make_unique<SceneRunner>(
        SceneLoader(std::string(TUMBLE_SOURCE_DIR) + "/assets").LoadText("{\"objects\": [" + objects + "]}", "menu_test.json"));
  }

  Scene& scene() { return runner->scene(); }
  GameObject& Object(const std::string& path) {
    GameObject* o = scene().Find(path);
    if (o == nullptr) throw std::runtime_error("no object at '" + path + "'");
    return *o;
  }
  template <class T>
  T& Get(const std::string& path) {
    T* c = Object(path).GetComponent<T>();
    if (c == nullptr) throw std::runtime_error("'" + path + "' has no such component");
    return *c;
  }

  // Returns the number of physics steps the frame took.
  int Frame(float dt = 1.0f / 60.0f) {
    Input::Update(dt);
    return runner->Frame(dt);
  }
  void Seconds(float seconds, float dt = 1.0f / 60.0f) {
    const int frames = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < frames; ++i) Frame(dt);
  }
  static void SetAxis(const std::string& axis, float value) { Input::System().SetScriptAxis(axis, value); }

  // Calls a component's operation by its registered name, under the guard a UI binding uses.
  static void Call(Component& c, const std::string& operation, int argument = 0) {
    const OperationInfo* op = c.typeInfo()->FindOperation(operation);
    ASSERT_NE(op, nullptr) << operation;
    Scene::Guard(c, operation.c_str(), [&] { op->call(c, argument); });
  }

  std::unique_ptr<SceneRunner> runner;
};

}  // namespace tumble::test
