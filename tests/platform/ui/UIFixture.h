#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/sceneio/SceneLoader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UiTypes.h"
#include "sample/ClickCounter.h"
#include "sample/Draggable.h"

namespace tumble {

// Each test loads a real scene file text through the real loader with the real input map,
// on a 1280 x 720 screen, and steps frames in the app's order: Input::Update, UI
// dispatch, the scene's frame. Pointers go in through the input facility's queue.
class UIFixture : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  void SetUp() override {
    Debug::SetEcho(false);
    Debug::ClearCapture();
    RegisterUiTypes();
    // The sample pieces that the fixtures' scenes bind buttons to and drag about.
    TypeRegistry::Instance().Register<ClickCounter>("ClickCounter");
    TypeRegistry::Instance().Register<Draggable>("Draggable");
    Input::LoadMap(std::string(TUMBLE_SOURCE_DIR) + "/assets/input.json");
    SetScreen(1280, 720);
    Cursor::SetTouchFirst(false);
  }

  void TearDown() override {
    runner.reset();
    Input::Reset();
    Canvas::SetScreenSize(1280, 720);
    Cursor::SetTouchFirst(false);
    Debug::SetEcho(true);
  }

  static void SetScreen(int width, int height) {
    Input::SetScreenSize(width, height);
    Canvas::SetScreenSize(width, height);
  }

  static SceneLoader Loader() { return SceneLoader(std::string(TUMBLE_SOURCE_DIR) + "/assets"); }

  // `objects` is the body of a scene's "objects" array.
  void Load(const std::string& objects) {
    runner = std::make_unique<SceneRunner>(Loader().LoadText("{\"objects\": [" + objects + "]}", "ui_test.json"));
  }

  // The load error's message, or a note that it loaded.
  static std::string LoadError(const std::string& objects) {
    try {
      Loader().LoadText("{\"objects\": [" + objects + "]}", "ui_test.json");
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(loaded without an error)";
  }

  Scene& scene() { return runner->scene(); }

  template <class T>
  T* Get(const std::string& path) {
    GameObject* o = scene().Find(path);
    EXPECT_NE(o, nullptr) << "no object " << path;
    return o != nullptr ? o->GetComponent<T>() : nullptr;
  }

  void Frame() {
    Input::Update(kDt);
    scene().System<UISystem>().ProcessPointers();
    runner->Frame(kDt);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  static void Pointer(PointerEventType type, float x, float y, int id = 0) {
    Input::System().QueuePointerEvent({id, type, x, y});
  }
  static void Down(float x, float y, int id = 0) { Pointer(PointerEventType::Down, x, y, id); }
  static void Move(float x, float y, int id = 0) { Pointer(PointerEventType::Move, x, y, id); }
  static void Up(float x, float y, int id = 0) { Pointer(PointerEventType::Up, x, y, id); }
  // Down, up and the frame that delivers them.
  void Tap(float x, float y, int id = 0) {
    Down(x, y, id);
    Up(x, y, id);
    Frame();
  }

  std::unique_ptr<SceneRunner> runner;
};

// A canvas at the reference size holding `children` (the body of its "children" array).
inline std::string CanvasWith(const std::string& children, const std::string& canvasFields = "") {
  return R"({"name": "Canvas", "components": [{"type": "Canvas")" + canvasFields + R"(}], "children": [)" + children + "]}";
}

// A UI object at a fixed rectangle of the 1280 x 720 canvas: top-left corner and size,
// with extra components after its RectTransform.
inline std::string Box(const std::string& name, float x, float y, float w, float h, const std::string& components,
                       const std::string& children = "") {
  std::string o = R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
      "pivot": [0, 0], "anchoredPosition": [)" + std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" +
                  std::to_string(w) + ", " + std::to_string(h) + "]}";
  if (!components.empty()) o += ", " + components;
  o += "]";
  if (!children.empty()) o += R"(, "children": [)" + children + "]";
  return o + "}";
}

}  // namespace tumble
