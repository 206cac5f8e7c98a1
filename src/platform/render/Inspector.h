#pragma once

#include <array>
#include <string>

#include "platform/core/Object.h"

union SDL_Event;

namespace tumble {

class Scene;
class Window;

// The F1 overlay (Dear ImGui): the object tree, every component's reflected fields live
// (scene-data fields editable), frame time, physics steps and the frame's stage times over
// the last frames, and the switch for debug drawing.
class Inspector {
 public:
  explicit Inspector(Window& window);
  ~Inspector();
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  // True when the overlay takes the event (so the game does not also see it).
  bool HandleEvent(const SDL_Event& event);
  void Toggle() { visible_ = !visible_; }
  bool visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }

  void RecordFrame(float frameSeconds, int physicsSteps);
  // Builds and draws the overlay over what has been rendered this frame.
  void Draw(Scene& scene);

 private:
  void DrawObjectTree(Scene& scene);
  void DrawSelection(Scene& scene);
  void DrawStats();
  // The last frames' stage times (Profiler), which are kept while the overlay is open.
  void DrawStageTimes();

  bool visible_ = false;
  ObjectHandle selected_;
  void* selectedObject_ = nullptr;
  std::array<float, 240> frameMs_{};
  std::array<float, 240> steps_{};
  size_t cursor_ = 0;
};

}  // namespace tumble
