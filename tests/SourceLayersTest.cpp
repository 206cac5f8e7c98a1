// The include rules of the layers, read from the source files themselves: which engine
// facility may include which, where each library's headers may appear, and what the game's
// components reach through the engine headers they include.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tumble::test {
namespace {

namespace fs = std::filesystem;

struct Include {
  std::string name;
  bool quoted;  // "platform/core/Scene.h" from src/, rather than <vector> from a library
};

// The header an #include line names, if the line is one. A hand parser: GCC 12 warns
// (maybe-uninitialized, inside libstdc++) on std::regex in the sanitizer builds.
std::optional<Include> IncludeOn(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return std::nullopt;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::nullopt;
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || (line[i] != '<' && line[i] != '"')) return std::nullopt;
  const char close = line[i] == '<' ? '>' : '"';
  const size_t end = line.find(close, i + 1);
  if (end == std::string::npos || end == i + 1) return std::nullopt;
  return Include{line.substr(i + 1, end - i - 1), close == '"'};
}

// Every .h and .cpp file below src/, by its path from src/, with the includes it names.
class SourceTree {
 public:
  SourceTree() {
    const fs::path root = fs::path(TUMBLE_SOURCE_DIR) / "src";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      std::ifstream in(entry.path());
      std::vector<Include>& list = files_[fs::relative(entry.path(), root).generic_string()];
      std::string line;
      while (std::getline(in, line)) {
        if (std::optional<Include> named = IncludeOn(line)) list.push_back(*named);
      }
    }
  }

  const std::map<std::string, std::vector<Include>>& files() const { return files_; }

  // The library headers a file reaches through the project's own headers, each with the
  // project file that names it.
  std::map<std::string, std::string> LibraryHeadersReachedFrom(const std::string& start) const {
    std::map<std::string, std::string> found;
    std::set<std::string> seen;
    std::vector<std::string> stack{start};
    while (!stack.empty()) {
      const std::string file = stack.back();
      stack.pop_back();
      if (!seen.insert(file).second) continue;
      const auto it = files_.find(file);
      if (it == files_.end()) continue;
      for (const Include& i : it->second) {
        if (i.quoted) {
          stack.push_back(i.name);
        } else {
          found.emplace(i.name, file);
        }
      }
    }
    return found;
  }

 private:
  std::map<std::string, std::vector<Include>> files_;
};

const SourceTree& Tree() {
  static const SourceTree tree;
  return tree;
}

// "platform/physics/Rigidbody.h" -> "physics"; "" outside the engine.
std::string FacilityOf(const std::string& path) {
  const std::string prefix = "platform/";
  if (path.rfind(prefix, 0) != 0) return {};
  return path.substr(prefix.size(), path.find('/', prefix.size()) - prefix.size());
}

bool IsHeader(const std::string& path) { return path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0; }

// The engine's facilities, lowest first: each includes only itself and those before it.
const std::vector<std::string> kLayers = {"core",  "tasks", "reflect", "sceneio", "storage", "system",
                                          "net",   "input", "audio",   "physics", "render",  "anim",
                                          "ui",    "media", "ads"};

int LayerOf(const std::string& facility) {
  const auto it = std::find(kLayers.begin(), kLayers.end(), facility);
  return it == kLayers.end() ? -1 : static_cast<int>(it - kLayers.begin());
}

TEST(SourceLayers, EveryFacilityHasItsPlaceInTheLayers) {
  for (const auto& entry : fs::directory_iterator(fs::path(TUMBLE_SOURCE_DIR) / "src" / "platform")) {
    if (entry.is_directory()) {
      EXPECT_GE(LayerOf(entry.path().filename().string()), 0) << entry.path();
    }
  }
}

TEST(SourceLayers, FacilitiesIncludeOnlyThemselvesAndTheLayersBelow) {
  for (const auto& [file, includes] : Tree().files()) {
    const std::string from = FacilityOf(file);
    if (from.empty()) continue;
    for (const Include& i : includes) {
      if (!i.quoted) continue;
      const std::string to = FacilityOf(i.name);
      EXPECT_FALSE(to.empty()) << file << " includes " << i.name << ", outside the engine";
      if (LayerOf(to) <= LayerOf(from)) continue;
      // The object model is one layer in three folders: a scene owns its schedulers and a
      // component finds its type, so the sources of core and tasks call up into tasks and
      // reflect. Their headers still include downwards only.
      const bool objectModel = LayerOf(to) <= LayerOf("reflect");
      EXPECT_TRUE(objectModel && !IsHeader(file)) << file << " (" << from << ") includes " << i.name;
    }
  }
}

TEST(SourceLayers, LibraryHeadersStayInsideTheirFacility) {
  const std::vector<std::pair<std::string, std::string>> owners = {
      {"btBulletDynamicsCommon.h", "physics"}, {"BulletCollision/", "physics"}, {"BulletDynamics/", "physics"},
      {"LinearMath/", "physics"},              {"epoxy/", "render"},            {"GLES3/", "render"},
      {"imgui", "render"},                     {"backends/imgui", "render"},    {"libavformat/", "media"},
      {"libavcodec/", "media"},                {"libavutil/", "media"},         {"libswscale/", "media"},
      {"libswresample/", "media"},             {"curl/", "net"},                {"sqlite3.h", "storage"},
  };
  for (const auto& [file, includes] : Tree().files()) {
    for (const Include& i : includes) {
      if (i.quoted) continue;
      for (const auto& [prefix, facility] : owners) {
        if (i.name.rfind(prefix, 0) == 0) {
          EXPECT_EQ(FacilityOf(file), facility) << file << " includes " << i.name;
        }
      }
    }
  }
}

// A component's source sees the standard library and the engine's own types only: no JSON
// library (its declarations aside, for the FromSceneData signatures), no SDL, no Bullet.
TEST(SourceLayers, GameComponentsReachOnlyStandardAndEngineHeaders) {
  const std::set<std::string> game = {"ads", "arena", "menu", "ragdoll", "runner", "sample", "video"};
  const std::set<std::string> allowed = {"nlohmann/json_fwd.hpp", "experimental/coroutine"};
  int components = 0;
  for (const auto& [file, includes] : Tree().files()) {
    if (game.count(file.substr(0, file.find('/'))) == 0) continue;
    ++components;
    for (const auto& [header, via] : Tree().LibraryHeadersReachedFrom(file)) {
      const bool standard = header.find('.') == std::string::npos && header.find('/') == std::string::npos;
      EXPECT_TRUE(standard || allowed.count(header) > 0) << file << " reaches <" << header << "> through " << via;
    }
  }
  EXPECT_GT(components, 50) << "the game's folders were not found";
}

}  // namespace
}  // namespace tumble::test
