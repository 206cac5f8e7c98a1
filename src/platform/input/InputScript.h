#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/InputMap.h"
#include "platform/input/PointerEvent.h"

namespace tumble {

class InputSystem;

// Recorded input for headless runs and scenario tests (--input FILE): a JSON array of
// events in time order, each holding until changed:
//
//   [ {"t": 0.5, "axis": "Vertical", "value": 1},
//     {"t": 2.0, "axis": "Vertical", "value": null},
//     {"t": 2.5, "pointer": "down", "x": 640, "y": 360},
//     {"t": 2.6, "pointer": "move", "x": 700, "y": 360, "id": 0},
//     {"t": 2.7, "pointer": "up"},
//     {"t": 3.0, "click": "Canvas/Start/Play"} ]
//
// An axis value is that axis' raw value (-1..1; any number for mouse motion axes) and
// outranks on-screen controls and devices until null hands the axis back. Pointers are
// in screen pixels, origin top left; "id" defaults to 0 (the mouse pointer), and an "up"
// without x and y lifts where the pointer last was. Script pointers press no mouse button.
// A click presses and releases a pointer (its "id", default 0) at the centre of the named
// UI object's rectangle in that frame, as a finger would: whatever lies over it on screen
// takes the press instead, and a path that is not an active UI object logs an error.
class InputScript {
 public:
  // Check names against the map; throw InputLoadError naming file, JSON path and what
  // was expected.
  static InputScript LoadFile(const std::string& path, const InputMap& map);
  static InputScript Parse(const std::string& text, const std::string& fileName, const InputMap& map);

  // Feeds every event due by gameTime (seconds of real time since the run started, so a
  // paused or slowed game still gets its events on time) not fed before.
  // Call before Input::Update each frame.
  void Apply(double gameTime);
  void Apply(double gameTime, InputSystem& system);

  bool finished() const { return next >= events.size(); }
  double lastEventTime() const { return events.empty() ? 0.0 : events.back().t; }
  size_t size() const { return events.size(); }

 private:
  struct Event {
    double t = 0.0;
    std::string axis;
    std::optional<float> value;
    std::optional<PointerEvent> pointer;
    std::string click;
    int clickPointer = 0;
  };

  class Reader;

  static InputScript FromJson(const nlohmann::json& root, const std::string& fileName, const InputMap& map);

  std::vector<Event> events;
  size_t next = 0;
};

}  // namespace tumble
