#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

union SDL_Event;

namespace tumble {

// A played session as the game saw it, for --record and --replay: for every rendered
// frame its length and the device events that reached the game's input in it, plus what
// the run was set up with. Replayed with the same frame lengths, events and seed, a run
// repeats the recorded one bit for bit. The file is JSON:
//
//   {"format": 1, "scene": "arena", "seed": 12345, "touch": false,
//    "frames": [{"dt": 0.0166712, "screen": [1280, 720],
//                "events": [{"key": 119, "down": true}, {"motion": [640, 360, 3, -1]}]}, ...]}
//
// "screen" appears in the first frame and wherever the window's size changed. Events:
// {"key": keycode, "down": bool, "repeat": bool}, {"motion": [x, y, xrel, yrel], "mouse": id},
// {"button": n, "down": bool, "at": [x, y], "mouse": id},
// {"finger": "down"|"move"|"up", "touch": id, "id": fingerId, "at": [x, y]} (x, y 0..1),
// {"window": "focusLost"} and {"window": "resized", "size": [w, h]}. Frame lengths are
// written with enough digits to read back as the same float.
class InputRecording {
 public:
  struct Event {
    enum class Kind { Key, Motion, Button, Finger, FocusLost, Resized };
    Kind kind = Kind::Key;
    int32_t code = 0;  // keycode, mouse button, or finger event type (SDL's)
    bool down = false;
    bool repeat = false;
    uint32_t mouse = 0;
    int32_t x = 0, y = 0, dx = 0, dy = 0;
    int64_t touch = 0, finger = 0;
    float fx = 0.0f, fy = 0.0f;
  };
  struct Frame {
    float dt = 0.0f;
    std::optional<std::pair<int, int>> screen;
    std::vector<Event> events;
  };

  std::string scene;
  unsigned seed = 0;
  bool touch = false;
  std::vector<Frame> frames;

  // Events the input facility does not read (text input, joysticks, ...) are not kept.
  void Add(const SDL_Event& event);
  // Closes the frame whose events were added since the last call.
  void EndFrame(float dt, int screenWidth, int screenHeight);

  static SDL_Event ToSdl(const Event& event);

  // Throws std::runtime_error naming the file and what is wrong; a partly read file gives
  // no recording.
  static InputRecording Load(const std::string& path);
  void Save(const std::string& path) const;

 private:
  std::vector<Event> pending_;
  std::optional<std::pair<int, int>> lastScreen_;
};

}  // namespace tumble
