#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/input/InputMap.h"
#include "platform/input/PointerEvent.h"

union SDL_Event;

namespace tumble {

// All of the process's input: the map, what the devices hold, script and virtual values,
// and the values game code reads in the current frame. Game code reaches it through the
// static Input facade. It is not a SceneSystem because input outlives scene loads.
//
// Each axis takes its raw value from one source, highest first:
//   1. a script value (InputScript, or SetScriptAxis), held until the script changes it
//      or releases it with null;
//   2. a virtual value (on-screen controls: SetVirtualAxis), held until ClearVirtualAxis;
//   3. the devices bound in the map (keys, mouse button, mouse motion).
// A higher source replaces the lower ones outright, even when its value is 0, so a
// scenario plays the same whatever the keyboard does; on-screen controls should clear
// rather than set 0 when released, or they keep the keyboard out.
//
// Everything read (GetAxis, pointerEvents, mousePosition...) is the snapshot the last
// Update took, so all components in a frame see the same input. A press that starts
// and ends between two Updates still counts as held for one frame.
class InputSystem {
 public:
  // Replaces the map and forgets all state.
  void SetMap(InputMap map);
  const InputMap& map() const { return inputMap; }
  // Forgets all device, script, virtual and frame state; keeps the map and screen size.
  void Reset();

  void HandleSdlEvent(const SDL_Event& event);
  // While the on-screen controls hold the mouse, its buttons and motion drive only them,
  // not the axes bound to them ("Fire1", "Mouse X").
  void SetMouseCapturedByUi(bool captured) { mouseCapturedByUi = captured; }
  // In window coordinates, the units SDL gives mouse positions in (SDL_GetWindowSize),
  // so touch fingers, which SDL gives as 0..1, land where the mouse would.
  void SetScreenSize(int width, int height);
  // Clamped to -1..1 (motion axes excepted); the axis' dead zone applies.
  void SetVirtualAxis(std::string_view name, float value);
  void ClearVirtualAxis(std::string_view name);
  // std::nullopt hands the axis back to the lower sources.
  void SetScriptAxis(std::string_view name, std::optional<float> value);
  // Moves of a pointer that is not down only move it (pointer 0 is the mouse position)
  // and are not queued, as with touch, where there are no such moves.
  void QueuePointerEvent(const PointerEvent& event);
  // A scripted click on the UI object at this path: the UI presses and releases that
  // pointer at the centre of the object's rectangle, routed as any press would be.
  void QueueClick(std::string objectPath, int pointerId = 0);

  // Once per rendered frame, after the frame's events and script were fed in.
  void Update(float dt);

  // Unknown names log one error each and read as 0 / false.
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;
  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;

  // Screen pixels, origin top left.
  Vector2 mousePosition() const { return frameMousePosition; }
  // The pointer events since the previous Update, in the order they happened.
  const std::vector<PointerEvent>& pointerEvents() const { return framePointerEvents; }
  // Where each pointer that is down is, by pointer id.
  const std::map<int, Vector2>& pointersDown() const { return framePointersDown; }
  // The scripted clicks since the previous Update, after the pointer events.
  struct Click {
    std::string objectPath;
    int pointerId = 0;
  };
  const std::vector<Click>& clicks() const { return frameClicks; }

 private:
  struct AxisState {
    std::optional<float> script;
    std::optional<float> virtualValue;
    // The strongest raw value since the last Update, so a tap between two Updates shows.
    float peak = 0.0f;
    float raw = 0.0f;
    float value = 0.0f;
    bool held = false;
    bool wasHeld = false;
  };

  int IndexOrReport(std::string_view name) const;
  const AxisState* Lookup(std::string_view name) const;
  AxisState* LookupForWrite(std::string_view name);
  void ReportUnknown(std::string_view name) const;
  float DeviceRaw(const InputAxis& axis) const;
  float LiveRaw(size_t index) const;
  void RecordPeaks();
  void ReleaseDevices();
  int TakeFingerId(int64_t touchId, int64_t fingerId);

  InputMap inputMap;
  std::vector<AxisState> states;
  mutable std::set<std::string, std::less<>> reportedNames;

  std::set<int32_t> keysHeld;
  uint32_t mouseButtonsHeld = 0;
  bool mouseCapturedByUi = false;
  Vector2 pendingMotion;
  Vector2 frameMotion;
  int screenWidth = 0;
  int screenHeight = 0;
  std::map<std::pair<int64_t, int64_t>, int> fingerIds;

  Vector2 liveMousePosition;
  std::map<int, Vector2> livePointersDown;
  std::vector<PointerEvent> pendingPointerEvents;
  Vector2 frameMousePosition;
  std::map<int, Vector2> framePointersDown;
  std::vector<PointerEvent> framePointerEvents;
  std::vector<Click> pendingClicks;
  std::vector<Click> frameClicks;
};

}  // namespace tumble
