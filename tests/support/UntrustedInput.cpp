/*
 * Hands a text to the scene loader, the prefab loader or the input script parser and sorts the
 * result into refused, ran or faulted. Prefabs are loaded by name from disk, so the constructor
 * builds a temporary mirror of the asset folder where a fed prefab can be written. Feed picks the
 * route and turns exceptions into outcomes, while LoadScene also checks the transforms of the
 * scene it gets. The destructor removes the mirror.
 */
#include "support/UntrustedInput.h"

#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "app/Registration.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/input/InputLoadError.h"
#include "platform/input/InputScript.h"
#include "platform/reflect/SceneLoadError.h"
#include "platform/sceneio/ProjectSettings.h"
#include "platform/sceneio/SceneLoader.h"

namespace tumble::test {

namespace fs = std::filesystem;

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

UntrustedInput::UntrustedInput(const std::string& assetRoot)
    : map_(InputMap::LoadFile(assetRoot + "/input.json")) {
  Debug::SetEcho(false);
  RegisterAllTypes();
  ProjectSettings::LoadFile(assetRoot + "/project.json");
  loader_ = std::make_unique<SceneLoader>(assetRoot);

  std::string pattern = (fs::temp_directory_path() / "tumble-untrusted-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  mirror_ = pattern;
  for (const auto& entry : fs::directory_iterator(assetRoot)) {
    // The prefabs folder is not linked as a whole: writing fed.json through such a link would put
    // it in the real assets.
    if (entry.path().filename() != "prefabs") fs::create_directory_symlink(entry.path(), mirror_ / entry.path().filename());
  }
  fs::create_directory(mirror_ / "prefabs");
  for (const auto& entry : fs::directory_iterator(fs::path(assetRoot) / "prefabs")) {
    fs::create_symlink(entry.path(), mirror_ / "prefabs" / entry.path().filename());
  }
  mirrorLoader_ = std::make_unique<SceneLoader>(mirror_.string());
  for (const char* scene : {"arena", "ragdoll_lab"}) warm_.push_back(loader_->Load(scene));
}

UntrustedInput::~UntrustedInput() {
  // Links are removed without following them, so the real assets stay. The error code form keeps a
  // failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(mirror_, ec);
}

UntrustedInput::Outcome UntrustedInput::Feed(Kind kind, const std::string& text, std::string* why) {
  Debug::ClearCapture();
  try {
    switch (kind) {
      case Kind::Scene:
        return LoadScene(*loader_, text, why);
      case Kind::Prefab:
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the load below reads it.
        std::ofstream(mirror_ / "prefabs" / "fed.json", std::ios::binary | std::ios::trunc) << text;
        // Uses the prefab twice, once plainly and once with a name override.
        return LoadScene(*mirrorLoader_, R"({"objects": [{"prefab": "fed"}, {"prefab": "fed", "name": "Second"}]})", why);
      case Kind::InputScript:
        InputScript::Parse(text, "fed.json", map_);
        return Outcome::Ran;
    }
  } catch (const SceneLoadError&) {
    // The load errors are caught ahead of std::exception, so that a refusal is not counted as a
    // fault.
    return Outcome::Refused;
  } catch (const InputLoadError&) {
    return Outcome::Refused;
  } catch (const std::exception& e) {
    if (why != nullptr) *why = std::string("unexpected exception: ") + e.what();
    return Outcome::Faulted;
  }
  return Outcome::Faulted;
}

UntrustedInput::Outcome UntrustedInput::LoadScene(const SceneLoader& loader, const std::string& text, std::string* why) {
  std::unique_ptr<Scene> scene = loader.LoadText(text, "fed.json");
  // A scene that loads must start from finite places: NaN here spreads through everything.
  for (GameObject* o : scene->AllObjects()) {
    const Transform& t = o->transform();
    const Quaternion r = t.rotation();
    // One sum covers all four parts, since a NaN or infinity in any of them leaves the sum
    // non-finite.
    if (!Finite(t.position()) || !Finite(t.lossyScale()) || !std::isfinite(r.x + r.y + r.z + r.w)) {
      if (why != nullptr) *why = "loaded with a non-finite transform at '" + o->Path() + "'";
      return Outcome::Faulted;
    }
  }
  return Outcome::Ran;
}

}  // namespace tumble::test
