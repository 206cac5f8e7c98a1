/*
 * Forwards the static calls to one shared InputSystem and keeps no input state of its own. SDL
 * events and on-screen controls feed that system, Update passes it the frame time, and the getters
 * return what it holds.
 */
#include "platform/input/Input.h"

#include <utility>

#include "platform/input/InputSystem.h"

namespace tumble {

InputSystem& Input::System() {
  // Constructed on the first call to System(), so code running during static initialisation can
  // use it too.
  static InputSystem system;
  return system;
}

float Input::GetAxis(std::string_view name) { return System().GetAxis(name); }
float Input::GetAxisRaw(std::string_view name) { return System().GetAxisRaw(name); }
bool Input::GetButton(std::string_view name) { return System().GetButton(name); }
bool Input::GetButtonDown(std::string_view name) { return System().GetButtonDown(name); }
bool Input::GetButtonUp(std::string_view name) { return System().GetButtonUp(name); }
Vector2 Input::mousePosition() { return System().mousePosition(); }
const std::vector<PointerEvent>& Input::pointerEvents() { return System().pointerEvents(); }
const std::map<int, Vector2>& Input::pointersDown() { return System().pointersDown(); }

void Input::SetVirtualAxis(std::string_view name, float value) { System().SetVirtualAxis(name, value); }
void Input::ClearVirtualAxis(std::string_view name) { System().ClearVirtualAxis(name); }

void Input::HandleSdlEvent(const SDL_Event& event) { System().HandleSdlEvent(event); }
void Input::SetScreenSize(int width, int height) { System().SetScreenSize(width, height); }
void Input::Update(float dt) { System().Update(dt); }

// The argument is evaluated before SetMap is entered, so a throw from LoadFile leaves the system
// untouched.
void Input::LoadMap(const std::string& path) { System().SetMap(InputMap::LoadFile(path)); }
void Input::SetMap(InputMap map) { System().SetMap(std::move(map)); }
void Input::Reset() { System().Reset(); }

}  // namespace tumble
