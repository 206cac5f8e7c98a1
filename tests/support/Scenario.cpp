/*
 * Runs a real scene without a window, one fixed-length frame at a time, and lets tests read and
 * change it by object path. The constructor resets state shared by the whole process (time, random
 * numbers, input, debug capture), then builds the loader and the runner, so a second Scenario
 * resets that state for the first as well. Input is handed to the input system and takes effect
 * when Frames next runs. Lookups go from path to object, to component by type name, to reflected
 * field, and throw std::runtime_error where a step finds nothing.
 */
#include "support/Scenario.h"

#include <cmath>
#include <stdexcept>

#include "app/Game.h"
#include "app/Registration.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Debug.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/net/HttpClient.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/LoadContext.h"
#include "platform/reflect/TypeInfo.h"
#include "platform/render/DebugDraw.h"
#include "platform/sceneio/ProjectSettings.h"
#include "platform/sceneio/SceneLoader.h"
#include "platform/ui/UISystem.h"

namespace tumble::test {

Scenario::Scenario(const std::string& sceneName, float frameDt, const std::vector<FieldOverride>& overrides)
    : frameDt_(frameDt) {
  Time::Reset();
  Random::InitState(12345u);
  Debug::SetEcho(false);
  Debug::ClearCapture();
  DebugDraw::enabled = false;
  DebugDraw::Clear();
  AudioDevice::Use(nullptr);
  RegisterAllTypes();
  const std::string assets = TUMBLE_SOURCE_DIR "/assets";
  ProjectSettings::LoadFile(assets + "/project.json");
  Input::Reset();
  Input::LoadMap(assets + "/input.json");
  loader_ = std::make_unique<SceneLoader>(assets);
  // Overrides go in before the first Load, so the opening scene is built with them. The same
  // loader serves later loads.
  for (const FieldOverride& o : overrides) loader_->OverrideField(o.type, o.field, o.value);
  runner_ = std::make_unique<SceneRunner>(loader_->Load(sceneName), sceneName);
  // The callback reaches loader_ through this, so the loader has to outlive the runner.
  runner_->SetLoader([this](const std::string& name) { return loader_->Load(name); });
}

Scenario::~Scenario() {
  // The scene goes first, while the loader and the input state it ran with still exist.
  runner_.reset();
  Input::Reset();
}

void Scenario::Frames(int count) {
  for (int i = 0; i < count; ++i) {
    // The frame as Game::StepFrame runs it: input, transfers, UI pointers, then the scene.
    Input::Update(frameDt_);
    HttpClient::Instance().Poll();
    // The scene is asked for afresh in each pass, because the runner can replace it through the
    // loader callback.
    runner_->scene().System<UISystem>().ProcessPointers();
    runner_->Frame(frameDt_);
    DebugDraw::Clear();
  }
}

// Rounds to the nearest whole frame: 0.2 s at 1/60 s is 12 frames, even if the division lands just
// below 12.
void Scenario::Seconds(float seconds) { Frames(static_cast<int>(seconds / frameDt_ + 0.5f)); }

void Scenario::SetAxis(const std::string& axis, float value) { Input::System().SetScriptAxis(axis, value); }
void Scenario::ReleaseAxis(const std::string& axis) { Input::System().SetScriptAxis(axis, std::nullopt); }
void Scenario::Click(const std::string& objectPath) { Input::System().QueueClick(objectPath); }

GameObject& Scenario::Object(const std::string& path) {
  GameObject* o = scene().Find(path);
  if (o == nullptr) throw std::runtime_error("no object at '" + path + "'");
  return *o;
}

Component& Scenario::ComponentByName(const std::string& path, const std::string& type) {
  for (const auto& c : Object(path).components()) {
    // The name must match exactly, so asking for a base class does not find a derived component.
    if (c->typeInfo() != nullptr && c->typeInfo()->name == type) return *c;
  }
  throw std::runtime_error("'" + path + "' has no " + type);
}

nlohmann::json Scenario::Field(const std::string& path, const std::string& type, const std::string& field) {
  Component& c = ComponentByName(path, type);
  const FieldInfo* f = c.typeInfo()->FindField(field);
  if (f == nullptr) throw std::runtime_error(type + " has no field " + field);
  return f->get(c);
}

void Scenario::SetField(const std::string& path, const std::string& type, const std::string& field,
                        const nlohmann::json& v) {
  Component& c = ComponentByName(path, type);
  const FieldInfo* f = c.typeInfo()->FindField(field);
  if (f == nullptr) throw std::runtime_error(type + " has no field " + field);
  LoadContext ctx(scene(), TUMBLE_SOURCE_DIR "/assets");
  // Object references are not set by this call. They wait in ctx.pending() until the loop below
  // finds their targets.
  f->set(c, v, ctx);
  // References name objects by their path from the scene roots, as in a scene file.
  for (const auto& pending : ctx.pending()) {
    GameObject* target = scene().Find(pending.path);
    if (target == nullptr) throw std::runtime_error("no object at '" + pending.path + "'");
    pending.resolve(target);
  }
}

bool Scenario::AllFinite() {
  for (Rigidbody* body : scene().FindObjectsByType<Rigidbody>()) {
    const Vector3 p = body->transform().position();
    const Vector3 v = body->velocity();
    // One NaN or infinity is enough to fail. A scene without rigid bodies passes.
    for (float x : {p.x, p.y, p.z, v.x, v.y, v.z}) {
      if (!std::isfinite(x)) return false;
    }
  }
  return true;
}

}  // namespace tumble::test
