#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Vector2.h"
#include "platform/input/InputMap.h"
#include "platform/input/PointerEvent.h"

union SDL_Event;

namespace tumble {

class InputSystem;

// What game code calls: Input::GetAxis("Vertical"), Input::GetButtonDown("Jump").
// It reads the process-wide InputSystem; see there for the order of sources.
//
// The app's frame: poll SDL events -> HandleSdlEvent each -> InputScript::Apply ->
// Input::Update(dt) -> UI dispatch (reads pointerEvents, sets virtual axes) ->
// SceneRunner::Frame.
class Input {
 public:
  // GetAxis is smoothed; GetAxisRaw is the -1..1 source value (mouse motion axes:
  // pixels this frame times sensitivity, and GetAxis equals it).
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  // Held while the raw value is not 0; Down / Up only in the frame it changed.
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  // Screen pixels, origin top left.
  static Vector2 mousePosition();
  static const std::vector<PointerEvent>& pointerEvents();
  static const std::map<int, Vector2>& pointersDown();

  // On-screen controls. A virtual value replaces the devices for that axis until cleared.
  static void SetVirtualAxis(std::string_view name, float value);
  static void ClearVirtualAxis(std::string_view name);

  static void HandleSdlEvent(const SDL_Event& event);
  static void SetScreenSize(int width, int height);
  static void Update(float dt);

  // Throws InputLoadError; the current map stays if the file is bad.
  static void LoadMap(const std::string& path);
  static void SetMap(InputMap map);
  // Device, script and virtual state back to nothing held; the map stays.
  static void Reset();
  static InputSystem& System();
};

}  // namespace tumble
