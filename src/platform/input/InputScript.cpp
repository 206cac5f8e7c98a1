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

constexpr std::array<const char*, 8> kEventFields = {"t", "axis", "value", "pointer", "x", "y", "id", "click"};

[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
  throw InputLoadError(ValueText::Line(file) + ": " + ValueText::Line(where) + ": expected " + what);
}

}  // namespace

InputScript InputScript::LoadFile(const std::string& path, const InputMap& map) {
  try {
    return FromJson(JsonFile::Read(path), path, map);
  } catch (const SceneLoadError& e) {
    throw InputLoadError(e.what());
  }
}

InputScript InputScript::Parse(const std::string& text, const std::string& fileName, const InputMap& map) {
  try {
    return FromJson(JsonFile::Parse(text, fileName), fileName, map);
  } catch (const SceneLoadError& e) {
    throw InputLoadError(e.what());
  }
}

InputScript InputScript::FromJson(const json& root, const std::string& fileName, const InputMap& map) {
  if (!root.is_array()) Fail(fileName, "/", "an array of events in time order");

  InputScript script;
  std::map<int, Vector2> down;
  double previous = 0.0;
  for (size_t i = 0; i < root.size(); ++i) {
    const std::string where = "/" + std::to_string(i);
    const json& j = root[i];
    if (!j.is_object()) {
      Fail(fileName, where, "an event object such as {\"t\": 0.5, \"axis\": \"Vertical\", \"value\": 1}");
    }
    for (const auto& [key, value] : j.items()) {
      bool known = false;
      for (const char* field : kEventFields) known = known || key == field;
      if (!known) {
        Fail(fileName, where + "/" + key, "one of t, axis, value, pointer, x, y, id, click (" + ValueText::Of(json(key)) + " is not a field)");
      }
    }
    Event event;
    if (!j.contains("t") || !j["t"].is_number() || j["t"].get<double>() < 0.0) {
      Fail(fileName, where + "/t", "the event time in seconds, a number >= 0");
    }
    event.t = j["t"].get<double>();
    if (event.t < previous) {
      Fail(fileName, where + "/t",
           "events in time order (" + j["t"].dump() + " comes after " + json(previous).dump() + ")");
    }
    previous = event.t;

    const bool isAxis = j.contains("axis");
    const bool isClick = j.contains("click");
    if (int(isAxis) + int(j.contains("pointer")) + int(isClick) != 1) {
      Fail(fileName, where, "one of \"axis\", \"pointer\" or \"click\" in each event");
    }

    if (isClick) {
      for (const char* other : {"x", "y", "value"}) {
        if (j.contains(other)) Fail(fileName, where + "/" + other, "no \"" + std::string(other) + "\" on a click event");
      }
      if (!j["click"].is_string() || j["click"].get<std::string>().empty()) {
        Fail(fileName, where + "/click", "the path of a UI object, such as \"Canvas/Start/Play\"");
      }
      event.click = j["click"].get<std::string>();
      if (j.contains("id")) {
        if (!j["id"].is_number_integer() || j["id"].get<long long>() < 0 || j["id"].get<long long>() > 1000) {
          Fail(fileName, where + "/id", "a pointer id from 0 to 1000");
        }
        event.clickPointer = j["id"].get<int>();
        if (down.count(event.clickPointer) != 0) {
          Fail(fileName, where + "/click", "\"up\" before a click (pointer " + std::to_string(event.clickPointer) + " is down)");
        }
      } else if (down.count(0) != 0) {
        Fail(fileName, where + "/click", "\"up\" before a click (pointer 0 is down)");
      }
    } else if (isAxis) {
      for (const char* pointerOnly : {"x", "y", "id"}) {
        if (j.contains(pointerOnly)) {
          Fail(fileName, where + "/" + pointerOnly, "no \"" + std::string(pointerOnly) + "\" on an axis event");
        }
      }
      if (!j["axis"].is_string()) Fail(fileName, where + "/axis", "an axis or button name");
      event.axis = j["axis"].get<std::string>();
      const InputAxis* axis = map.Find(event.axis);
      if (axis == nullptr) {
        Fail(fileName, where + "/axis",
             "an axis or button from " + map.fileName() + " (" + ValueText::Of(json(event.axis)) + " is not one)");
      }
      if (!j.contains("value")) Fail(fileName, where + "/value", "the axis' raw value, or null to hand it back");
      const json& v = j["value"];
      if (!v.is_null()) {
        const double limit = axis->IsMouseMotion() ? kMaxMouseMotion : 1.0;
        if (!v.is_number() || !(std::fabs(v.get<double>()) <= limit)) {
          Fail(fileName, where + "/value",
               axis->IsMouseMotion() ? "a number from -1000 to 1000, or null to hand the axis back"
                                     : "a number from -1 to 1, or null to hand the axis back");
        }
        event.value = v.get<float>();
      }
    } else {
      if (j.contains("value")) Fail(fileName, where + "/value", "no \"value\" on a pointer event");
      const json& kind = j["pointer"];
      PointerEvent p;
      if (kind == "down") {
        p.type = PointerEventType::Down;
      } else if (kind == "move") {
        p.type = PointerEventType::Move;
      } else if (kind == "up") {
        p.type = PointerEventType::Up;
      } else {
        Fail(fileName, where + "/pointer", "\"down\", \"move\" or \"up\"");
      }
      if (j.contains("id")) {
        if (!j["id"].is_number_integer() || j["id"].get<long long>() < 0 || j["id"].get<long long>() > 1000) {
          Fail(fileName, where + "/id", "a pointer id from 0 to 1000");
        }
        p.id = j["id"].get<int>();
      }
      const bool needsPosition = p.type != PointerEventType::Up || j.contains("x") || j.contains("y");
      if (needsPosition) {
        for (const char* coordinate : {"x", "y"}) {
          if (!j.contains(coordinate) || !j[coordinate].is_number() ||
              !(std::fabs(j[coordinate].get<double>()) <= kMaxPointerPixels)) {
            Fail(fileName, where + "/" + coordinate, "a screen position in pixels (a number from -100000 to 100000)");
          }
        }
        p.x = j["x"].get<float>();
        p.y = j["y"].get<float>();
      }
      const std::string which = "pointer " + std::to_string(p.id);
      const auto held = down.find(p.id);
      if (p.type == PointerEventType::Down) {
        if (held != down.end()) {
          Fail(fileName, where + "/pointer", "\"up\" before another \"down\" (" + which + " is already down)");
        }
        down[p.id] = p.position();
      } else {
        if (held == down.end()) {
          Fail(fileName, where + "/pointer",
               "\"down\" before \"" + kind.get<std::string>() + "\" (" + which + " is not down)");
        }
        if (!needsPosition) {
          p.x = held->second.x;
          p.y = held->second.y;
        }
        if (p.type == PointerEventType::Up) {
          down.erase(held);
        } else {
          held->second = p.position();
        }
      }
      event.pointer = p;
    }
    script.events.push_back(std::move(event));
  }
  return script;
}

void InputScript::Apply(double gameTime) { Apply(gameTime, Input::System()); }

void InputScript::Apply(double gameTime, InputSystem& system) {
  while (next < events.size() && events[next].t <= gameTime + kTimeTolerance) {
    const Event& e = events[next++];
    if (e.pointer) {
      system.QueuePointerEvent(*e.pointer);
    } else if (!e.click.empty()) {
      system.QueueClick(e.click, e.clickPointer);
    } else {
      system.SetScriptAxis(e.axis, e.value);
    }
  }
}

}  // namespace tumble
