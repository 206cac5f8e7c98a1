/*
 * Turns device events, script events and on-screen controls into one steady picture of input per
 * frame. Between updates, the event handler, the queue functions and the axis setters change live
 * state; Update then takes the snapshot, and GetAxis, GetButton and the like read only what it
 * stored, so answers do not change in mid-frame. RecordPeaks bridges the two, so a press shorter
 * than a frame still shows. Input for a frame must therefore arrive before its Update.
 */
#include "platform/input/InputSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Debug.h"

namespace tumble {

namespace {

float MoveTowards(float current, float target, float maxDelta) {
  // Landing exactly on the target prevents overshoot and lets a released axis reach a true 0. With
  // a step of 0.25 towards 1, 0.5 goes to 0.75 and 0.9 goes to 1.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

// The value climbs towards raw at sensitivity per second and falls back to 0 at gravity per
// second. With sensitivity 3 and dt 0.1, a held key gives 0.3, 0.6, 0.9 and then 1.
float Smooth(const InputAxis& axis, float value, float raw, float dt) {
  if (raw == 0.0f) return MoveTowards(value, 0.0f, axis.gravity * dt);
  // A negative product means the input now points the other way; with snap, the value restarts
  // from 0 instead of first travelling back.
  if (axis.snap && value * raw < 0.0f) value = 0.0f;
  return MoveTowards(value, raw, axis.sensitivity * dt);
}

// Numbers outside 1 to 31 give an empty mask, so they never count as held, and the shift stays
// within the width of the type.
uint32_t ButtonBit(int button) { return button > 0 && button < 32 ? (1u << button) : 0u; }

}  // namespace

void InputSystem::SetMap(InputMap map) {
  inputMap = std::move(map);
  // states is indexed like the map's axes, so it has to be rebuilt whenever the map changes.
  Reset();
}

// Drops held input, queued events and axis values. The screen size stays, and unknown names will
// be reported once more.
void InputSystem::Reset() {
  states.assign(inputMap.axes().size(), AxisState{});
  reportedNames.clear();
  keysHeld.clear();
  mouseButtonsHeld = 0;
  pendingMotion = frameMotion = Vector2::Zero();
  fingerIds.clear();
  liveMousePosition = frameMousePosition = Vector2::Zero();
  livePointersDown.clear();
  framePointersDown.clear();
  pendingPointerEvents.clear();
  framePointerEvents.clear();
  pendingClicks.clear();
  frameClicks.clear();
}

void InputSystem::SetScreenSize(int width, int height) {
  screenWidth = std::max(width, 0);
  screenHeight = std::max(height, 0);
}

void InputSystem::HandleSdlEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      // Repeats are ignored, so a key that ReleaseDevices let go of is not brought back by its
      // repeat events.
      if (event.key.repeat == 0) {
        keysHeld.insert(event.key.keysym.sym);
        // Must follow the insert, since the peak is computed from the keys held at this moment.
        RecordPeaks();
      }
      break;
    case SDL_KEYUP:
      keysHeld.erase(event.key.keysym.sym);
      break;
    case SDL_MOUSEMOTION:
      // Touches arrive as finger events too; their mouse copies would count twice.
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      // Adds up the motion of all events until Update takes the sum, so several small moves in a
      // frame are not lost.
      pendingMotion += Vector2(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
      QueuePointerEvent(
          {0, PointerEventType::Move, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (down) {
        mouseButtonsHeld |= ButtonBit(event.button.button);
        RecordPeaks();
      } else {
        mouseButtonsHeld &= ~ButtonBit(event.button.button);
      }
      // Only the left button acts as pointer 0; the other buttons reach the game through axes
      // alone.
      if (event.button.button == SDL_BUTTON_LEFT) {
        QueuePointerEvent({0, down ? PointerEventType::Down : PointerEventType::Up, static_cast<float>(event.button.x),
                           static_cast<float>(event.button.y)});
      }
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const SDL_TouchFingerEvent& f = event.tfinger;
      // Mouse clicks that SDL dresses up as touches; the mouse path already has them.
      if (f.touchId == SDL_MOUSE_TOUCHID) break;
      const std::pair<int64_t, int64_t> key{f.touchId, f.fingerId};
      int id = 0;
      if (event.type == SDL_FINGERDOWN) {
        id = TakeFingerId(f.touchId, f.fingerId);
      } else {
        const auto it = fingerIds.find(key);
        // A finger whose press was not seen, or was forgotten in a Reset, has no id, so its moves
        // and its release are dropped.
        if (it == fingerIds.end()) break;
        id = it->second;
      }
      const PointerEventType type = event.type == SDL_FINGERDOWN ? PointerEventType::Down
                                    : event.type == SDL_FINGERUP ? PointerEventType::Up
                                                                 : PointerEventType::Move;
      // SDL gives finger positions as fractions of the window: 0.5 on a 1280 wide screen becomes
      // pixel 640.
      QueuePointerEvent({id, type, f.x * static_cast<float>(screenWidth), f.y * static_cast<float>(screenHeight)});
      // Frees the id for the next finger, but only after the release has been queued under it.
      if (type == PointerEventType::Up) fingerIds.erase(key);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SetScreenSize(event.window.data1, event.window.data2);
      // Releases that happen while another window has focus never reach us.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseDevices();
      break;
    default:
      break;
  }
}

void InputSystem::ReleaseDevices() {
  keysHeld.clear();
  // Tested before the buttons are cleared. Requiring the left button means a pointer 0 that a
  // script put down, which presses no button, is not lifted here.
  if ((mouseButtonsHeld & ButtonBit(SDL_BUTTON_LEFT)) != 0 && livePointersDown.count(0) != 0) {
    QueuePointerEvent({0, PointerEventType::Up, liveMousePosition.x, liveMousePosition.y});
  }
  mouseButtonsHeld = 0;
}

// Gives each finger the smallest free id from 1 up, as 0 belongs to the mouse. With fingers 1 and
// 2 down, lifting 1 makes the next finger 1 again, while 2 keeps its id.
int InputSystem::TakeFingerId(int64_t touchId, int64_t fingerId) {
  const auto known = fingerIds.find({touchId, fingerId});
  if (known != fingerIds.end()) return known->second;
  std::set<int> used;
  for (const auto& entry : fingerIds) used.insert(entry.second);
  int id = 1;
  while (used.count(id) != 0) ++id;
  fingerIds[{touchId, fingerId}] = id;
  return id;
}

// Mouse, fingers and scripts all come through here. Moves and releases of a pointer that is not
// down are dropped, so the queue never holds an "up" without its "down".
void InputSystem::QueuePointerEvent(const PointerEvent& event) {
  const Vector2 at = event.position();
  // Done before the filter below, so the mouse position follows the cursor even with no button
  // pressed.
  if (event.id == 0) liveMousePosition = at;
  const bool isDown = livePointersDown.count(event.id) != 0;
  switch (event.type) {
    case PointerEventType::Down:
      livePointersDown[event.id] = at;
      break;
    case PointerEventType::Move:
      if (!isDown) return;
      livePointersDown[event.id] = at;
      break;
    case PointerEventType::Up:
      if (!isDown) return;
      livePointersDown.erase(event.id);
      break;
  }
  pendingPointerEvents.push_back(event);
}

void InputSystem::QueueClick(std::string objectPath, int pointerId) {
  pendingClicks.push_back({std::move(objectPath), pointerId});
}

void InputSystem::SetVirtualAxis(std::string_view name, float value) {
  AxisState* s = LookupForWrite(name);
  if (s == nullptr) return;
  s->virtualValue = value;
  RecordPeaks();
}

void InputSystem::ClearVirtualAxis(std::string_view name) {
  AxisState* s = LookupForWrite(name);
  if (s == nullptr) return;
  s->virtualValue.reset();
  // Taking the override away can uncover a key that is held, which may itself be a press worth
  // keeping.
  RecordPeaks();
}

void InputSystem::SetScriptAxis(std::string_view name, std::optional<float> value) {
  AxisState* s = LookupForWrite(name);
  if (s == nullptr) return;
  s->script = value;
  RecordPeaks();
}

float InputSystem::DeviceRaw(const InputAxis& axis) const {
  if (axis.IsMouseMotion()) {
    if (mouseCapturedByUi) return 0.0f;
    // SDL's y grows downwards, so it is negated to make an upward move positive. This reads the
    // frame's motion, not the pending sum, which is why Update stores it before computing axes.
    const float pixels = axis.mouseMotion == InputAxis::MouseMotion::X ? frameMotion.x : -frameMotion.y;
    return pixels * axis.sensitivity * (axis.invert ? -1.0f : 1.0f);
  }
  const auto anyHeld = [this](const std::vector<int32_t>& keys) {
    return std::any_of(keys.begin(), keys.end(), [this](int32_t k) { return keysHeld.count(k) != 0; });
  };
  float raw = 0.0f;
  const bool mouseHeld = !mouseCapturedByUi && (mouseButtonsHeld & ButtonBit(axis.mouseButton)) != 0;
  // Opposite directions held together cancel to 0, and the axis then counts as not held.
  if (anyHeld(axis.positiveKeys) || mouseHeld) raw += 1.0f;
  if (anyHeld(axis.negativeKeys)) raw -= 1.0f;
  return axis.invert ? -raw : raw;
}

float InputSystem::LiveRaw(size_t index) const {
  const InputAxis& axis = inputMap.axes()[index];
  const AxisState& s = states[index];
  // A script value outranks a virtual one, and that outranks the devices.
  float raw = s.script ? *s.script : (s.virtualValue ? *s.virtualValue : DeviceRaw(axis));
  if (axis.IsMouseMotion()) return raw;
  raw = std::clamp(raw, -1.0f, 1.0f);
  // The dead zone applies to script and virtual values too: with 0.2, a value of 0.1 becomes 0 and
  // 0.3 stays 0.3.
  return std::fabs(raw) < axis.deadZone ? 0.0f : raw;
}

// A peak keeps a press that began after the last snapshot and ended before the next one.
// An axis already held at the last snapshot has no press to keep: its release is real.
void InputSystem::RecordPeaks() {
  for (size_t i = 0; i < states.size(); ++i) {
    if (inputMap.axes()[i].IsMouseMotion() || states[i].held) continue;
    const float live = LiveRaw(i);
    // Only a strictly larger value replaces the peak, so after a tap right and a tap left in one
    // frame the first one wins.
    if (std::fabs(live) > std::fabs(states[i].peak)) states[i].peak = live;
  }
}

// Call once per frame. The frame copies are taken first because the axis loop reads them.
void InputSystem::Update(float dt) {
  // A negative step would push smoothed values away from their target.
  dt = std::max(dt, 0.0f);
  frameMotion = pendingMotion;
  pendingMotion = Vector2::Zero();
  // The swap reuses both buffers; what lands in the pending one is the previous frame's events, so
  // it is cleared.
  framePointerEvents.swap(pendingPointerEvents);
  pendingPointerEvents.clear();
  frameClicks.swap(pendingClicks);
  pendingClicks.clear();
  framePointersDown = livePointersDown;
  frameMousePosition = liveMousePosition;

  for (size_t i = 0; i < states.size(); ++i) {
    const InputAxis& axis = inputMap.axes()[i];
    AxisState& s = states[i];
    // Saved before held is overwritten, since GetButtonDown and GetButtonUp compare the two.
    s.wasHeld = s.held;
    const float live = LiveRaw(i);
    if (axis.IsMouseMotion()) {
      s.raw = s.value = live;
    } else {
      // A key tapped between updates has live 0 but peak 1, so this frame reads 1 and the next,
      // with the peak cleared, reads 0. The game sees one press and one release.
      s.raw = live != 0.0f ? live : s.peak;
      s.value = Smooth(axis, s.value, s.raw, dt);
    }
    s.peak = 0.0f;
    s.held = s.raw != 0.0f;
  }
}

void InputSystem::ReportUnknown(std::string_view name) const {
  // Each unknown name is logged once until Reset, so a query made every frame does not flood the
  // log.
  if (reportedNames.count(name) != 0) return;
  reportedNames.emplace(name);
  const std::string source = inputMap.fileName().empty() ? "no input map is loaded" : "not in " + inputMap.fileName();
  Debug::LogError("Input: unknown axis or button '" + std::string(name) + "' (" + source + ")");
}

int InputSystem::IndexOrReport(std::string_view name) const {
  const int i = inputMap.IndexOf(name);
  if (i < 0) ReportUnknown(name);
  return i;
}

// The pointer is into states, so it must not be kept across SetMap or Reset.
const InputSystem::AxisState* InputSystem::Lookup(std::string_view name) const {
  const int i = IndexOrReport(name);
  return i < 0 ? nullptr : &states[static_cast<size_t>(i)];
}

InputSystem::AxisState* InputSystem::LookupForWrite(std::string_view name) {
  const int i = IndexOrReport(name);
  return i < 0 ? nullptr : &states[static_cast<size_t>(i)];
}

float InputSystem::GetAxis(std::string_view name) const {
  const AxisState* s = Lookup(name);
  return s != nullptr ? s->value : 0.0f;
}

float InputSystem::GetAxisRaw(std::string_view name) const {
  const AxisState* s = Lookup(name);
  return s != nullptr ? s->raw : 0.0f;
}

bool InputSystem::GetButton(std::string_view name) const {
  const AxisState* s = Lookup(name);
  return s != nullptr && s->held;
}

// True for the one update in which the axis goes from 0 to non-zero, in either direction.
bool InputSystem::GetButtonDown(std::string_view name) const {
  const AxisState* s = Lookup(name);
  return s != nullptr && s->held && !s->wasHeld;
}

bool InputSystem::GetButtonUp(std::string_view name) const {
  const AxisState* s = Lookup(name);
  return s != nullptr && !s->held && s->wasHeld;
}

}  // namespace tumble
