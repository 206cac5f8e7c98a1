/*
 * Reads the project settings in two stages: each key present is checked and copied into local
 * variables, then the layer table, Current() and the clock are set from them. A key the file
 * leaves out gets its default, not the value of an earlier load.
 */
#include "platform/sceneio/ProjectSettings.h"

#include "platform/core/LayerMask.h"
#include "platform/core/Time.h"
#include "platform/reflect/JsonFile.h"
#include "platform/reflect/SceneLoadError.h"

namespace tumble {

// One instance for the whole process, made on the first call. The reference is writable, and
// LoadFile assigns through it.
ProjectSettings& ProjectSettings::Current() {
  static ProjectSettings settings;
  return settings;
}

void ProjectSettings::LoadFile(const std::string& path) {
  const nlohmann::json j = JsonFile::Read(path);
  ProjectSettings s;
  auto fail = [&](const std::string& where, const std::string& what) {
    throw SceneLoadError(path + ": " + where + ": expected " + what);
  };
  if (!j.is_object()) fail("/", "an object");
  if (j.contains("fixedDeltaTime")) {
    // The contains test has to come first, since operator[] on a const json must not be given a
    // missing key. Zero is refused too.
    if (!j["fixedDeltaTime"].is_number() || j["fixedDeltaTime"].get<float>() <= 0.0f) {
      fail("/fixedDeltaTime", "a positive number of seconds");
    }
    s.fixedDeltaTime = j["fixedDeltaTime"].get<float>();
  }
  if (j.contains("gravity")) {
    const auto& g = j["gravity"];
    if (!g.is_array() || g.size() != 3 || !g[0].is_number() || !g[1].is_number() || !g[2].is_number()) {
      fail("/gravity", "a vector [x, y, z]");
    }
    s.gravity = {g[0].get<float>(), g[1].get<float>(), g[2].get<float>()};
  }
  if (j.contains("solverIterations")) {
    if (!j["solverIterations"].is_number_integer() || j["solverIterations"].get<int>() < 1) {
      fail("/solverIterations", "a positive integer");
    }
    s.solverIterations = j["solverIterations"].get<int>();
  }
  if (j.contains("physicsThreads")) {
    const auto& t = j["physicsThreads"];
    if (!t.is_number_integer() || t.get<int>() < 0 || t.get<int>() > kMaxPhysicsThreads) {
      fail("/physicsThreads", "0 (the cores available) or 1 to 64 threads");
    }
    s.physicsThreads = t.get<int>();
  }
  // Names wait here because a later key may still fail; a name's place in the array becomes its
  // layer number.
  std::vector<std::string> layers;
  if (j.contains("layers")) {
    const auto& l = j["layers"];
    if (!l.is_array() || l.size() > LayerMask::kCount) fail("/layers", "an array of at most 32 layer names");
    for (size_t i = 0; i < l.size(); ++i) {
      if (!l[i].is_string()) fail("/layers/" + std::to_string(i), "a layer name");
      layers.push_back(l[i].get<std::string>());
    }
  }
  std::vector<std::pair<std::string, std::string>> ignored;
  if (j.contains("ignoreCollisions")) {
    const auto& pairs = j["ignoreCollisions"];
    if (!pairs.is_array()) fail("/ignoreCollisions", "an array of [layer, layer] pairs");
    for (size_t i = 0; i < pairs.size(); ++i) {
      const auto& p = pairs[i];
      if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) {
        fail("/ignoreCollisions/" + std::to_string(i), "a pair [layer, layer]");
      }
      ignored.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
    }
  }

  // Everything checked: apply in one go, so a bad file changes nothing.
  LayerMask::ResetToDefaults();
  for (size_t i = 0; i < layers.size(); ++i) LayerMask::SetLayerName(static_cast<int>(i), layers[i]);
  for (size_t i = 0; i < ignored.size(); ++i) {
    const int a = LayerMask::NameToLayer(ignored[i].first);
    const int b = LayerMask::NameToLayer(ignored[i].second);
    // Pairs can be looked up only once the new names are in the table, so an unknown name shows up
    // this late. The reset leaves the default layers, and Current() and the clock have not been
    // touched yet.
    if (a < 0 || b < 0) {
      LayerMask::ResetToDefaults();
      fail("/ignoreCollisions/" + std::to_string(i), "names from /layers");
    }
    LayerMask::SetCollision(a, b, false);
  }
  // Nothing below the pair loop throws by way of fail, so the settings and the clock's copy of the
  // step change together.
  Current() = s;
  Time::fixedDeltaTime = s.fixedDeltaTime;
}

}  // namespace tumble
