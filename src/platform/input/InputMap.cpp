/*
 * Turns input map JSON into a checked list of axes with an index by name. LoadFile and Parse
 * differ only in where the text comes from; both hand the JSON to FromJson, which goes down
 * through ReadAxes and ReadAxis to the small field readers. Each reader is given the JSON path of
 * its value, so a failure can name the exact spot. The first bad value throws, so a caller gets a
 * complete map or none.
 */
#include "platform/input/InputMap.h"

#include <SDL.h>

#include <array>
#include <utility>

#include "platform/input/InputLoadError.h"
#include "platform/reflect/JsonFile.h"
#include "platform/reflect/SceneLoadError.h"

namespace tumble {

namespace {

using nlohmann::json;

// The fields ReadAxis accepts. A new field has to be added here as well as read there, or files
// that use it are rejected; the error text in ReadAxis repeats the list.
constexpr std::array<const char*, 10> kAxisFields = {"name",        "positive",    "negative", "mouseButton",
                                                     "mouseMotion", "sensitivity", "gravity",  "deadZone",
                                                     "snap",        "invert"};

constexpr std::array<std::pair<const char*, int>, 5> kMouseButtons = {{{"left", SDL_BUTTON_LEFT},
                                                                       {"middle", SDL_BUTTON_MIDDLE},
                                                                       {"right", SDL_BUTTON_RIGHT},
                                                                       {"x1", SDL_BUTTON_X1},
                                                                       {"x2", SDL_BUTTON_X2}}};

// Builds messages such as "input.json: /axes/0/name: expected ...". Being noreturn, it lets
// readers go on after a failed check as if the value were good, and lets ReadMouseButton end
// without a return.
[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
  throw InputLoadError(file + ": " + where + ": expected " + what);
}

// Keeps the keys in file order; an empty array is accepted and binds nothing.
std::vector<int32_t> ReadKeys(const std::string& file, const json& keys, const std::string& where) {
  if (!keys.is_array()) Fail(file, where, "an array of SDL key names such as [\"A\", \"Left\"]");
  std::vector<int32_t> codes;
  for (size_t k = 0; k < keys.size(); ++k) {
    const std::string at = where + "/" + std::to_string(k);
    if (!keys[k].is_string()) Fail(file, at, "an SDL key name such as \"Space\"");
    const std::string name = keys[k].get<std::string>();
    const SDL_Keycode code = SDL_GetKeyFromName(name.c_str());
    if (code == SDLK_UNKNOWN) {
      Fail(file, at, "an SDL key name such as \"Space\" or \"Left Ctrl\" (got \"" + name + "\")");
    }
    codes.push_back(static_cast<int32_t>(code));
  }
  return codes;
}

int ReadMouseButton(const std::string& file, const json& j, const std::string& where) {
  if (j.is_string()) {
    for (const auto& [name, button] : kMouseButtons) {
      // JSON compares directly with a C string here, and the match is case-sensitive: "left" is
      // found, "Left" is an error.
      if (j == name) return button;
    }
  }
  Fail(file, where, "a mouse button: \"left\", \"middle\", \"right\", \"x1\" or \"x2\"");
}

float ReadNumber(const std::string& file, const json& j, const char* key, const std::string& where, float fallback,
                 float min, float max, const std::string& what) {
  // Indexing a const JSON object with a key it lacks is undefined, so presence is tested before
  // the lookup.
  if (!j.contains(key)) return fallback;
  const json& v = j[key];
  // The range is checked on the double, before narrowing to float, and both ends are allowed.
  if (!v.is_number() || v.get<double>() < min || v.get<double>() > max) Fail(file, where + "/" + key, what);
  return v.get<float>();
}

bool ReadBool(const std::string& file, const json& j, const char* key, const std::string& where, bool fallback) {
  if (!j.contains(key)) return fallback;
  if (!j[key].is_boolean()) Fail(file, where + "/" + key, "true or false");
  return j[key].get<bool>();
}

InputAxis ReadAxis(const std::string& file, const json& j, const std::string& where) {
  if (!j.is_object()) Fail(file, where, "an axis object");
  // Field names are checked before any value is read, so a misspelt name is reported ahead of a
  // bad value elsewhere in the same axis.
  for (const auto& [key, value] : j.items()) {
    bool known = false;
    for (const char* field : kAxisFields) known = known || key == field;
    if (!known) {
      Fail(file, where + "/" + key,
           "one of name, positive, negative, mouseButton, mouseMotion, sensitivity, gravity, deadZone, snap, "
           "invert (\"" +
               key + "\" is not a field)");
    }
  }
  InputAxis axis;
  if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
    Fail(file, where + "/name", "the axis name as a non-empty string");
  }
  axis.name = j["name"].get<std::string>();
  if (j.contains("positive")) axis.positiveKeys = ReadKeys(file, j["positive"], where + "/positive");
  if (j.contains("negative")) axis.negativeKeys = ReadKeys(file, j["negative"], where + "/negative");
  if (j.contains("mouseButton")) axis.mouseButton = ReadMouseButton(file, j["mouseButton"], where + "/mouseButton");
  if (j.contains("mouseMotion")) {
    const json& m = j["mouseMotion"];
    // A value that is not a string equals neither "x" nor "y", so it ends in the same error
    // without a type check.
    if (m == "x") {
      axis.mouseMotion = InputAxis::MouseMotion::X;
    } else if (m == "y") {
      axis.mouseMotion = InputAxis::MouseMotion::Y;
    } else {
      Fail(file, where + "/mouseMotion", "\"x\" or \"y\"");
    }
    // Tests the parsed bindings, so it must come after the keys and button are read. An empty
    // "positive" array passes, since it binds nothing.
    if (!axis.positiveKeys.empty() || !axis.negativeKeys.empty() || axis.mouseButton != 0) {
      Fail(file, where + "/mouseMotion", "no keys or mouse button on a mouse-motion axis");
    }
  }
  // The fallbacks are the values the fresh axis already holds, so the defaults are set in
  // InputAxis alone.
  axis.sensitivity = ReadNumber(file, j, "sensitivity", where, axis.sensitivity, 0.0f, 1e9f, "a number >= 0");
  axis.gravity = ReadNumber(file, j, "gravity", where, axis.gravity, 0.0f, 1e9f, "a number >= 0");
  axis.deadZone = ReadNumber(file, j, "deadZone", where, axis.deadZone, 0.0f, 0.999f, "a number from 0 to below 1");
  axis.snap = ReadBool(file, j, "snap", where, axis.snap);
  axis.invert = ReadBool(file, j, "invert", where, axis.invert);
  return axis;
}

std::vector<InputAxis> ReadAxes(const std::string& file, const json& root) {
  if (!root.is_object()) Fail(file, "/", "an object with an \"axes\" array");
  for (const auto& [key, value] : root.items()) {
    if (key != "axes") Fail(file, "/" + key, "only \"axes\" at the top level");
  }
  if (!root.contains("axes")) Fail(file, "/axes", "an array of axes (it is missing)");
  const json& axes = root["axes"];
  if (!axes.is_array()) Fail(file, "/axes", "an array of axes");

  std::vector<InputAxis> result;
  for (size_t i = 0; i < axes.size(); ++i) {
    const std::string where = "/axes/" + std::to_string(i);
    InputAxis axis = ReadAxis(file, axes[i], where);
    // Names must be unique because FromJson maps each to one index; with a repeat, the later axis
    // would hide the earlier one from Find. The comparison is exact, so "Fire" and "fire" are two
    // axes.
    for (const InputAxis& earlier : result) {
      if (earlier.name == axis.name) {
        Fail(file, where + "/name", "a name not used before (\"" + axis.name + "\" repeats)");
      }
    }
    result.push_back(std::move(axis));
  }
  return result;
}

}  // namespace

InputMap InputMap::LoadFile(const std::string& path) {
  try {
    return FromJson(JsonFile::Read(path), path);
  } catch (const SceneLoadError& e) {
    throw InputLoadError(e.what());
  }
}

InputMap InputMap::Parse(const std::string& text, const std::string& fileName) {
  try {
    return FromJson(JsonFile::Parse(text, fileName), fileName);
  } catch (const SceneLoadError& e) {
    throw InputLoadError(e.what());
  }
}

InputMap InputMap::FromJson(const nlohmann::json& root, const std::string& fileName) {
  InputMap map;
  map.axisList = ReadAxes(fileName, root);
  map.sourceName = fileName;
  // Stores positions, not pointers, so the index stays right when the whole map is copied or
  // moved.
  for (size_t i = 0; i < map.axisList.size(); ++i) map.indexByName[map.axisList[i].name] = static_cast<int>(i);
  return map;
}

// Returns null for an unknown name. The pointer refers into this map's own list, so it must not be
// used after the map is destroyed or assigned over.
const InputAxis* InputMap::Find(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &axisList[static_cast<size_t>(i)];
}

int InputMap::IndexOf(std::string_view name) const {
  // The map's std::less<> comparator lets a string_view be looked up without building a
  // std::string.
  const auto it = indexByName.find(name);
  return it == indexByName.end() ? -1 : it->second;
}

}  // namespace tumble
