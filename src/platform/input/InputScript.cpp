/*
 * Reads a list of timed input events from JSON and feeds them to an InputSystem as the run's clock
 * passes their times. LoadFile and Parse both end in FromJson, which sends the array elements in
 * order through a single Reader, because the checks on time order and held pointers span events.
 * Names, ranges and order are settled at load, so Apply only walks the sorted list with its cursor
 * and dispatches. The cursor moves forward only, so an event is delivered at most once.
 */
#include "platform/input/InputScript.h"

#include <array>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/input/Input.h"
#include "platform/input/InputLoadError.h"
#include "platform/input/InputSystem.h"
#include "platform/reflect/JsonFile.h"
#include "platform/reflect/SceneLoadError.h"
#include "platform/reflect/ValueText.h"

namespace tumble {

namespace {

using nlohmann::json;

// Frame times are sums of float steps; an event at t = 0.5 must not slip a frame
// because thirty steps of 1/60 add up to 0.49999.
constexpr double kTimeTolerance = 1e-6;

// Mouse motion has no natural bound, but a value past this would turn the camera's angles
// into infinity within a frame.
constexpr double kMaxMouseMotion = 1000.0;
// Far outside any screen, still exact as a float.
constexpr double kMaxPointerPixels = 100000.0;

// CheckKeys refuses a field that is not listed here, so a new event field must be added to this
// array, its size and the text of that error.
constexpr std::array<const char*, 8> kEventFields = {"t", "axis", "value", "pointer", "x", "y", "id", "click"};

// Used directly by FromJson, while the Reader's own Fail adds its file name and forwards here.
[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
  throw InputLoadError(ValueText::Line(file) + ": " + ValueText::Line(where) + ": expected " + what);
}

}  // namespace

// JsonFile reports its problems as SceneLoadError. They are rethrown with the same text as
// InputLoadError, so callers have one type to catch for both bad JSON and bad events.
InputScript InputScript::LoadFile(const std::string& path, const InputMap& map) {
  try {
    return FromJson(JsonFile::Read(path), path, map);
  } catch (const SceneLoadError& e) {
    throw InputLoadError(e.what());
  }
}

// Works like LoadFile on text already in memory; fileName is the name that error messages give it.
InputScript InputScript::Parse(const std::string& text, const std::string& fileName, const InputMap& map) {
  try {
    return FromJson(JsonFile::Parse(text, fileName), fileName, map);
  } catch (const SceneLoadError& e) {
    throw InputLoadError(e.what());
  }
}

// Reads the events one at a time and keeps what the checks between events need: the time
// of the one before and which pointers are down. The first problem found fails the file.
class InputScript::Reader {
 public:
  Reader(const std::string& fileName, const InputMap& map) : file_(fileName), map_(map) {}

  // Fields are checked before anything is interpreted, so a misspelt field is reported as such and
  // not as a missing one. The time is read before the kind, which keeps the order check the same
  // for all three kinds.
  Event Read(const json& j, const std::string& where) {
    if (!j.is_object()) Fail(where, "an event object such as {\"t\": 0.5, \"axis\": \"Vertical\", \"value\": 1}");
    CheckKeys(j, where);
    Event event;
    event.t = ReadTime(j, where);
    const bool isAxis = j.contains("axis");
    const bool isClick = j.contains("click");
    // Counts the kinds present and needs exactly one: an event with only "t" gives 0, one with
    // both "axis" and "click" gives 2, and both fail.
    if (int(isAxis) + int(j.contains("pointer")) + int(isClick) != 1) {
      Fail(where, "one of \"axis\", \"pointer\" or \"click\" in each event");
    }
    if (isClick) {
      ReadClick(j, where, event);
    } else if (isAxis) {
      ReadAxis(j, where, event);
    } else {
      event.pointer = ReadPointer(j, where);
    }
    return event;
  }

 private:
  [[noreturn]] void Fail(const std::string& where, const std::string& what) const { tumble::Fail(file_, where, what); }

  void CheckKeys(const json& j, const std::string& where) const {
    for (const auto& [key, value] : j.items()) {
      bool known = false;
      for (const char* field : kEventFields) known = known || key == field;
      if (!known) {
        Fail(where + "/" + key,
             "one of t, axis, value, pointer, x, y, id, click (" + ValueText::Of(json(key)) + " is not a field)");
      }
    }
  }

  double ReadTime(const json& j, const std::string& where) {
    if (!j.contains("t") || !j["t"].is_number() || j["t"].get<double>() < 0.0) {
      Fail(where + "/t", "the event time in seconds, a number >= 0");
    }
    const double t = j["t"].get<double>();
    // Equal times are allowed and keep their order in the file. After 0.5, another 0.5 passes and
    // 0.4 fails. Apply stops at the first event that is not yet due, so it depends on this order.
    if (t < previous_) {
      Fail(where + "/t", "events in time order (" + j["t"].dump() + " comes after " + json(previous_).dump() + ")");
    }
    previous_ = t;
    return t;
  }

  // The caller must have checked that "id" is present. The range is tested on a long long before
  // the value is narrowed to int.
  int ReadPointerId(const json& j, const std::string& where) const {
    if (!j["id"].is_number_integer() || j["id"].get<long long>() < 0 || j["id"].get<long long>() > 1000) {
      Fail(where + "/id", "a pointer id from 0 to 1000");
    }
    return j["id"].get<int>();
  }

  void ReadClick(const json& j, const std::string& where, Event& event) const {
    for (const char* other : {"x", "y", "value"}) {
      if (j.contains(other)) Fail(where + "/" + other, "no \"" + std::string(other) + "\" on a click event");
    }
    // An empty path must not get through: Apply takes an event with no pointer and an empty click
    // to be an axis event.
    if (!j["click"].is_string() || j["click"].get<std::string>().empty()) {
      Fail(where + "/click", "the path of a UI object, such as \"Canvas/Start/Play\"");
    }
    event.click = j["click"].get<std::string>();
    if (j.contains("id")) event.clickPointer = ReadPointerId(j, where);
    // A click does its own press and release, so it cannot use a pointer the script still holds
    // down. This also covers the default pointer 0. The click leaves down_ unchanged.
    if (down_.count(event.clickPointer) != 0) {
      Fail(where + "/click", "\"up\" before a click (pointer " + std::to_string(event.clickPointer) + " is down)");
    }
  }

  void ReadAxis(const json& j, const std::string& where, Event& event) const {
    for (const char* pointerOnly : {"x", "y", "id"}) {
      if (j.contains(pointerOnly)) {
        Fail(where + "/" + pointerOnly, "no \"" + std::string(pointerOnly) + "\" on an axis event");
      }
    }
    if (!j["axis"].is_string()) Fail(where + "/axis", "an axis or button name");
    event.axis = j["axis"].get<std::string>();
    const InputAxis* axis = map_.Find(event.axis);
    if (axis == nullptr) {
      Fail(where + "/axis",
           "an axis or button from " + map_.fileName() + " (" + ValueText::Of(json(event.axis)) + " is not one)");
    }
    // Leaving "value" out is an error, while an explicit null is meaningful.
    if (!j.contains("value")) Fail(where + "/value", "the axis' raw value, or null to hand it back");
    const json& v = j["value"];
    // event.value stays empty, and SetScriptAxis takes that as the end of the script's hold on the
    // axis.
    if (v.is_null()) return;
    const double limit = axis->IsMouseMotion() ? kMaxMouseMotion : 1.0;
    if (!v.is_number() || !(std::fabs(v.get<double>()) <= limit)) {
      Fail(where + "/value", axis->IsMouseMotion() ? "a number from -1000 to 1000, or null to hand the axis back"
                                                   : "a number from -1 to 1, or null to hand the axis back");
    }
    event.value = v.get<float>();
  }

  PointerEvent ReadPointer(const json& j, const std::string& where) {
    if (j.contains("value")) Fail(where + "/value", "no \"value\" on a pointer event");
    const json& kind = j["pointer"];
    PointerEvent p;
    if (kind == "down") {
      p.type = PointerEventType::Down;
    } else if (kind == "move") {
      p.type = PointerEventType::Move;
    } else if (kind == "up") {
      p.type = PointerEventType::Up;
    } else {
      Fail(where + "/pointer", "\"down\", \"move\" or \"up\"");
    }
    if (j.contains("id")) p.id = ReadPointerId(j, where);
    // An "up" without a position lifts where the pointer last was.
    const bool hasPosition = p.type != PointerEventType::Up || j.contains("x") || j.contains("y");
    // One coordinate on an "up" is enough to require both: an "up" with only "x" fails at "/y".
    if (hasPosition) {
      for (const char* coordinate : {"x", "y"}) {
        if (!j.contains(coordinate) || !j[coordinate].is_number() ||
            !(std::fabs(j[coordinate].get<double>()) <= kMaxPointerPixels)) {
          Fail(where + "/" + coordinate, "a screen position in pixels (a number from -100000 to 100000)");
        }
      }
      p.x = j["x"].get<float>();
      p.y = j["y"].get<float>();
    }
    // Runs after the position is read, since it stores that position for later events and fills in
    // the one a bare "up" lacks.
    TrackDown(p, hasPosition, kind.get<std::string>(), where);
    return p;
  }

  // A pointer goes down once before it moves or goes up.
  void TrackDown(PointerEvent& p, bool hasPosition, const std::string& kind, const std::string& where) {
    const std::string which = "pointer " + std::to_string(p.id);
    // Being in down_ is what makes a pointer down.
    const auto held = down_.find(p.id);
    if (p.type == PointerEventType::Down) {
      if (held != down_.end()) {
        Fail(where + "/pointer", "\"up\" before another \"down\" (" + which + " is already down)");
      }
      down_[p.id] = p.position();
      return;
    }
    if (held == down_.end()) Fail(where + "/pointer", "\"down\" before \"" + kind + "\" (" + which + " is not down)");
    // Only an "up" gets here without a position. Down at (640, 360), a move to (700, 360) and then
    // a bare "up" lifts at (700, 360).
    if (!hasPosition) {
      p.x = held->second.x;
      p.y = held->second.y;
    }
    if (p.type == PointerEventType::Up) {
      // Forgetting the pointer lets a later "down" use the same id again.
      down_.erase(held);
    } else {
      held->second = p.position();
    }
  }

  // Both references must outlive the reader, which FromJson keeps to a local variable.
  const std::string& file_;
  const InputMap& map_;
  // Pointers currently down, by id, each with its last position.
  std::map<int, Vector2> down_;
  // Time of the event before. Negative times are refused, so the starting 0 never rejects a first
  // event.
  double previous_ = 0.0;
};

InputScript InputScript::FromJson(const json& root, const std::string& fileName, const InputMap& map) {
  if (!root.is_array()) Fail(fileName, "/", "an array of events in time order");
  InputScript script;
  Reader reader(fileName, map);
  // The array index is the start of each error path, so a bad value in the third event shows up
  // under /2.
  for (size_t i = 0; i < root.size(); ++i) script.events.push_back(reader.Read(root[i], "/" + std::to_string(i)));
  return script;
}

void InputScript::Apply(double gameTime) { Apply(gameTime, Input::System()); }

void InputScript::Apply(double gameTime, InputSystem& system) {
  // Several events can be due in one call, and they are delivered in file order. The tolerance
  // makes an event at 0.5 due at 0.4999995.
  while (next < events.size() && events[next].t <= gameTime + kTimeTolerance) {
    const Event& e = events[next++];
    if (e.pointer) {
      system.QueuePointerEvent(*e.pointer);
    } else if (!e.click.empty()) {
      system.QueueClick(e.click, e.clickPointer);
    } else {
      // Setting 1 and then 0 on a released axis within one call still registers as a press,
      // because SetScriptAxis records the peak after each change.
      system.SetScriptAxis(e.axis, e.value);
    }
  }
}

}  // namespace tumble
