/*
 * Collects SDL input events frame by frame, writes them out as JSON, and turns such a file back
 * into events that can be fed to the game again. While recording, Add gathers events in pending_
 * and EndFrame moves them into a finished frame; Save writes finished frames, so events added
 * after the last EndFrame are left out. On the way back, Load checks the file through Reader and
 * ToSdl rebuilds an SDL event from each stored one. Add and ToSdl mirror each other, and so do
 * WriteEvent and ReadEvent, so a new field or event kind has to go into all four.
 */
#include "platform/input/InputRecording.h"

#include <SDL.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/reflect/JsonFile.h"

namespace tumble {

namespace {

using nlohmann::json;

// Load accepts this one value and refuses a file with another number.
constexpr int kFormat = 1;

// Typed access to the parsed JSON. Each check that fails throws with the file name and the JSON
// path of the bad value, so callers use results without testing them. It holds the file name by
// reference, so the string must outlive the reader.
struct Reader {
  const std::string& file;

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw std::runtime_error(file + ": " + where + ": expected " + what);
  }
  // The contains test comes first because indexing a const json object with a missing key is not
  // allowed. It is also false for a value that is not an object.
  const json& Member(const json& object, const std::string& where, const char* key) const {
    if (!object.contains(key)) Fail(where + "/" + key, "a value here");
    return object[key];
  }
  double Number(const json& j, const std::string& where) const {
    if (!j.is_number() || !std::isfinite(j.get<double>())) Fail(where, "a finite number");
    return j.get<double>();
  }
  // Numbers written with a fraction are refused even when whole: 640 passes, 640.0 does not.
  int64_t Integer(const json& j, const std::string& where) const {
    if (!j.is_number_integer()) Fail(where, "an integer");
    return j.get<int64_t>();
  }
  int32_t Int32(const json& j, const std::string& where) const {
    // Read in 64 bits first so the range test sees the value before it is narrowed: 3000000000
    // fails here instead of wrapping to a negative number.
    const int64_t v = Integer(j, where);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
      Fail(where, "a 32-bit integer");
    }
    return static_cast<int32_t>(v);
  }
  bool Bool(const json& j, const std::string& where) const {
    if (!j.is_boolean()) Fail(where, "true or false");
    return j.get<bool>();
  }
  // A fixed-length array of numbers.
  const json& Array(const json& j, const std::string& where, size_t n) const {
    // The exact length is checked here, so callers can index up to n - 1 directly. The elements
    // are not looked at; each caller converts its own.
    if (!j.is_array() || j.size() != n) Fail(where, "an array of " + std::to_string(n) + " numbers");
    return j;
  }

  // The first of key, motion, button, finger and window that is present decides the kind, and
  // fields belonging to the other kinds are ignored. An object with both "key" and "button" is
  // read as a key event. Fields the kind does not use keep their defaults.
  InputRecording::Event ReadEvent(const json& j, const std::string& where) const {
    using Kind = InputRecording::Event::Kind;
    if (!j.is_object()) Fail(where, "an event object");
    InputRecording::Event e;
    if (j.contains("key")) {
      e.kind = Kind::Key;
      e.code = Int32(j["key"], where + "/key");
      e.down = Bool(Member(j, where, "down"), where + "/down");
      // A missing "repeat" means false, which is how WriteEvent stores it.
      e.repeat = j.contains("repeat") && Bool(j["repeat"], where + "/repeat");
    } else if (j.contains("motion")) {
      e.kind = Kind::Motion;
      const json& m = Array(j["motion"], where + "/motion", 4);
      e.x = Int32(m[0], where + "/motion/0");
      e.y = Int32(m[1], where + "/motion/1");
      e.dx = Int32(m[2], where + "/motion/2");
      e.dy = Int32(m[3], where + "/motion/3");
      // Read in 64 bits because SDL_TOUCH_MOUSEID is 4294967295, which Int32 would refuse. A
      // missing "mouse" leaves the id at 0, matching what WriteEvent omits.
      if (j.contains("mouse")) e.mouse = static_cast<uint32_t>(Integer(j["mouse"], where + "/mouse"));
    } else if (j.contains("button")) {
      e.kind = Kind::Button;
      e.code = Int32(j["button"], where + "/button");
      e.down = Bool(Member(j, where, "down"), where + "/down");
      const json& at = Array(Member(j, where, "at"), where + "/at", 2);
      e.x = Int32(at[0], where + "/at/0");
      e.y = Int32(at[1], where + "/at/1");
      if (j.contains("mouse")) e.mouse = static_cast<uint32_t>(Integer(j["mouse"], where + "/mouse"));
    } else if (j.contains("finger")) {
      e.kind = Kind::Finger;
      // A value that is not a string equals none of the three words, so it ends in the same error
      // as an unknown word.
      const json& type = j["finger"];
      if (type == "down") {
        e.code = SDL_FINGERDOWN;
      } else if (type == "move") {
        e.code = SDL_FINGERMOTION;
      } else if (type == "up") {
        e.code = SDL_FINGERUP;
      } else {
        Fail(where + "/finger", "\"down\", \"move\" or \"up\"");
      }
      e.touch = Integer(Member(j, where, "touch"), where + "/touch");
      e.finger = Integer(Member(j, where, "id"), where + "/id");
      const json& at = Array(Member(j, where, "at"), where + "/at", 2);
      // Finger positions are fractions of the window, so they are read as real numbers rather than
      // through Int32. They need only be finite; the range 0 to 1 is not enforced.
      e.fx = static_cast<float>(Number(at[0], where + "/at/0"));
      e.fy = static_cast<float>(Number(at[1], where + "/at/1"));
    } else if (j.contains("window")) {
      const json& w = j["window"];
      if (w == "focusLost") {
        e.kind = Kind::FocusLost;
      } else if (w == "resized") {
        e.kind = Kind::Resized;
        const json& size = Array(Member(j, where, "size"), where + "/size", 2);
        e.x = Int32(size[0], where + "/size/0");
        e.y = Int32(size[1], where + "/size/1");
      } else {
        Fail(where + "/window", "\"focusLost\" or \"resized\"");
      }
    } else {
      Fail(where, "one of \"key\", \"motion\", \"button\", \"finger\" or \"window\"");
    }
    return e;
  }
};

// The inverse of ReadEvent. Fields at their default, repeat false and mouse 0, are left out to
// shorten the line, and ReadEvent fills them in again.
json WriteEvent(const InputRecording::Event& e) {
  using Kind = InputRecording::Event::Kind;
  switch (e.kind) {
    case Kind::Key: {
      json j = {{"key", e.code}, {"down", e.down}};
      if (e.repeat) j["repeat"] = true;
      return j;
    }
    case Kind::Motion: {
      json j = {{"motion", {e.x, e.y, e.dx, e.dy}}};
      if (e.mouse != 0) j["mouse"] = e.mouse;
      return j;
    }
    case Kind::Button: {
      json j = {{"button", e.code}, {"down", e.down}, {"at", {e.x, e.y}}};
      if (e.mouse != 0) j["mouse"] = e.mouse;
      return j;
    }
    case Kind::Finger: {
      // A code that is neither down nor up is written as "move".
      const char* type = e.code == SDL_FINGERDOWN ? "down" : e.code == SDL_FINGERUP ? "up" : "move";
      return {{"finger", type}, {"touch", e.touch}, {"id", e.finger}, {"at", {e.fx, e.fy}}};
    }
    case Kind::FocusLost:
      return {{"window", "focusLost"}};
    case Kind::Resized:
      return {{"window", "resized"}, {"size", {e.x, e.y}}};
  }
  // Reached only if kind holds a value outside the enum; the result is then a JSON null.
  return {};
}

}  // namespace

// Copies the fields that replay needs into pending_, where they wait for EndFrame. Events of other
// types, and window events other than focus loss and size change, return early and leave no trace.
void InputRecording::Add(const SDL_Event& event) {
  Event e;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      e.kind = Event::Kind::Key;
      e.code = event.key.keysym.sym;
      e.down = event.type == SDL_KEYDOWN;
      e.repeat = event.key.repeat != 0;
      break;
    case SDL_MOUSEMOTION:
      e.kind = Event::Kind::Motion;
      // The id is kept because InputSystem skips mouse events marked SDL_TOUCH_MOUSEID. Without
      // it, a replayed touch would count once as a finger and again as a mouse.
      e.mouse = event.motion.which;
      e.x = event.motion.x;
      e.y = event.motion.y;
      e.dx = event.motion.xrel;
      e.dy = event.motion.yrel;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      e.kind = Event::Kind::Button;
      e.code = event.button.button;
      e.down = event.type == SDL_MOUSEBUTTONDOWN;
      e.mouse = event.button.which;
      e.x = event.button.x;
      e.y = event.button.y;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      e.kind = Event::Kind::Finger;
      // The SDL event type itself is the code here, and ToSdl casts it straight back.
      e.code = static_cast<int32_t>(event.type);
      e.touch = event.tfinger.touchId;
      e.finger = event.tfinger.fingerId;
      e.fx = event.tfinger.x;
      e.fy = event.tfinger.y;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        e.kind = Event::Kind::FocusLost;
      } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        e.kind = Event::Kind::Resized;
        e.x = event.window.data1;
        e.y = event.window.data2;
      } else {
        return;
      }
      break;
    default:
      return;
  }
  pending_.push_back(e);
}

// Call once per rendered frame, after that frame's events went through Add. A frame without events
// is stored too, since its length matters to the replay.
void InputRecording::EndFrame(float dt, int screenWidth, int screenHeight) {
  Frame frame;
  frame.dt = dt;
  const std::pair<int, int> screen{screenWidth, screenHeight};
  // lastScreen_ starts empty and an empty optional differs from any size, so the first frame gets
  // a size. With 1280x720 in frames 0 to 9 and 1920x1080 from frame 10, only frames 0 and 10 carry
  // one.
  if (lastScreen_ != screen) frame.screen = lastScreen_ = screen;
  frame.events = std::move(pending_);
  // A moved-from vector has no guaranteed content, so it is cleared before the next frame adds to
  // it.
  pending_.clear();
  frames.push_back(std::move(frame));
}

// Rebuilds what Add stored. Things that are not recorded, such as timestamps, window ids and
// scancodes, are not restored, so code fed from a replay must not depend on them.
SDL_Event InputRecording::ToSdl(const Event& e) {
  SDL_Event event{};
  switch (e.kind) {
    case Event::Kind::Key:
      event.type = e.down ? SDL_KEYDOWN : SDL_KEYUP;
      event.key.keysym.sym = e.code;
      event.key.repeat = e.repeat ? 1 : 0;
      event.key.state = e.down ? SDL_PRESSED : SDL_RELEASED;
      break;
    case Event::Kind::Motion:
      event.type = SDL_MOUSEMOTION;
      event.motion.which = e.mouse;
      event.motion.x = e.x;
      event.motion.y = e.y;
      event.motion.xrel = e.dx;
      event.motion.yrel = e.dy;
      break;
    case Event::Kind::Button:
      event.type = e.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      event.button.which = e.mouse;
      event.button.button = static_cast<Uint8>(e.code);
      event.button.state = e.down ? SDL_PRESSED : SDL_RELEASED;
      event.button.x = e.x;
      event.button.y = e.y;
      break;
    case Event::Kind::Finger:
      event.type = static_cast<Uint32>(e.code);
      event.tfinger.touchId = e.touch;
      event.tfinger.fingerId = e.finger;
      event.tfinger.x = e.fx;
      event.tfinger.y = e.fy;
      break;
    case Event::Kind::FocusLost:
      event.type = SDL_WINDOWEVENT;
      event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      break;
    case Event::Kind::Resized:
      event.type = SDL_WINDOWEVENT;
      event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
      event.window.data1 = e.x;
      event.window.data2 = e.y;
      break;
  }
  return event;
}

InputRecording InputRecording::Load(const std::string& path) {
  const json root = JsonFile::Read(path);
  const Reader r{path};
  if (!root.is_object()) r.Fail("/", "a recording object with \"frames\"");
  // With an empty parent path, Member reports "/format" for a missing value, the same path as a
  // wrong one gets.
  if (r.Integer(r.Member(root, "", "format"), "/format") != kFormat) r.Fail("/format", std::to_string(kFormat));
  InputRecording recording;
  const json& scene = r.Member(root, "", "scene");
  if (!scene.is_string() || scene.get<std::string>().empty()) r.Fail("/scene", "the scene's name or path");
  recording.scene = scene.get<std::string>();
  const int64_t seed = r.Integer(r.Member(root, "", "seed"), "/seed");
  // Checked in 64 bits before the cast, so 4294967296 is refused instead of turning into seed 0.
  if (seed < 0 || seed > std::numeric_limits<unsigned>::max()) r.Fail("/seed", "a seed from 0 to 4294967295");
  recording.seed = static_cast<unsigned>(seed);
  // Optional, unlike scene, seed and frames; when absent the run counts as not touch.
  recording.touch = root.contains("touch") && r.Bool(root["touch"], "/touch");
  const json& frames = r.Member(root, "", "frames");
  if (!frames.is_array()) r.Fail("/frames", "an array of frames");
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string where = "/frames/" + std::to_string(i);
    const json& f = frames[i];
    if (!f.is_object()) r.Fail(where, "a frame object with \"dt\"");
    Frame frame;
    frame.dt = static_cast<float>(r.Number(r.Member(f, where, "dt"), where + "/dt"));
    // Tested after the conversion to float, so a tiny positive number such as 1e-60, which becomes
    // 0 as a float, is refused as well.
    if (!(frame.dt > 0.0f && frame.dt <= 1.0f)) r.Fail(where + "/dt", "a frame length of more than 0 and at most 1 s");
    // No "screen" leaves the optional empty, which means the size is the same as in the frame
    // before.
    if (f.contains("screen")) {
      const json& size = r.Array(f["screen"], where + "/screen", 2);
      frame.screen = std::pair<int, int>{r.Int32(size[0], where + "/screen/0"), r.Int32(size[1], where + "/screen/1")};
    }
    if (f.contains("events")) {
      if (!f["events"].is_array()) r.Fail(where + "/events", "an array of events");
      for (size_t k = 0; k < f["events"].size(); ++k) {
        // The index goes into the path, so an error in the first event of the fourth frame is
        // reported under /frames/3/events/0.
        frame.events.push_back(r.ReadEvent(f["events"][k], where + "/events/" + std::to_string(k)));
      }
    }
    recording.frames.push_back(std::move(frame));
  }
  return recording;
}

// Writes the outer object by hand and lets the JSON library format the scene name and each frame.
// The name goes through dump so quotes and backslashes in it are escaped. An existing file at path
// is emptied first.
void InputRecording::Save(const std::string& path) const {
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  if (!out) throw std::runtime_error("--record: cannot write '" + path + "'");
  // One frame a line keeps a long session's file readable and diffable.
  out << "{\"format\": " << kFormat << ", \"scene\": " << json(scene).dump() << ", \"seed\": " << seed
      << ", \"touch\": " << (touch ? "true" : "false") << ",\n \"frames\": [";
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    // The float widens to a double without loss and dump writes enough digits to restore that
    // double, so Load gets the same float back.
    json frame = {{"dt", f.dt}};
    if (f.screen) frame["screen"] = {f.screen->first, f.screen->second};
    if (!f.events.empty()) {
      json events = json::array();
      for (const Event& e : f.events) events.push_back(WriteEvent(e));
      frame["events"] = std::move(events);
    }
    // The comma goes before each frame but the first, so there is none after the last, which JSON
    // would not allow.
    out << (i == 0 ? "\n  " : ",\n  ") << frame.dump();
  }
  out << "\n ]}\n";
  // A stream keeps its failed state, so an insertion that failed in the loop is still seen here.
  if (!out) throw std::runtime_error("--record: cannot write '" + path + "'");
}

}  // namespace tumble
