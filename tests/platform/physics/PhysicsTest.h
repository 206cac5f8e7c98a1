/*
 * Base fixture for physics tests: it resets the engine's static settings, owns one scene through a
 * SceneRunner, and offers short calls to fill and advance it. A test builds objects with Make,
 * Ground, Ball and Box, runs Step or StepSeconds, then reads the outcome. The builders and world()
 * go through scene(), so after Load they act on the new scene, and references taken from the
 * former one are dead.
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/sceneio/ProjectSettings.h"
#include "platform/sceneio/SceneLoader.h"

namespace tumble::test {

// A fresh scene with the project's default physics settings, run a step at a time.
class PhysicsTest : public ::testing::Test {
 protected:
  static constexpr float kStep = 0.02f;
  static constexpr int kStepsPerSecond = 50;

  // These settings are static and would carry over from an earlier test in the same process. The
  // scene is made last, so that it is built with them already in place.
  PhysicsTest() {
    Time::Reset();
    Time::fixedDeltaTime = kStep;
    ProjectSettings::Current() = ProjectSettings{};
    LayerMask::ResetToDefaults();
    RegisterPhysicsTypes();
    Debug::ClearCapture();
    runner_ = std::make_unique<SceneRunner>(std::make_unique<Scene>("physics"));
  }

  Scene& scene() { return runner_->scene(); }
  SceneRunner& runner() { return *runner_; }

  // Frames of one physics step each, so Start, FixedUpdate and deferred destroys all run.
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) runner_->Frame(kStep);
  }
  // Rounds to the nearest step, as float error could otherwise drop one: 1.5 s gives 75.5, cut to
  // 75 steps.
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds * kStepsPerSecond + 0.5f)); }

  // Replaces the scene with one read from scene-file text.
  void Load(const std::string& text) {
    runner_ = std::make_unique<SceneRunner>(SceneLoader(TUMBLE_SOURCE_DIR "/assets").LoadText(text, "test.json"));
  }

  GameObject& Make(const std::string& name, const Vector3& position, Transform* parent = nullptr) {
    GameObject& o = scene().CreateGameObject(name, parent);
    o.transform().SetPosition(position);
    return o;
  }

  // A static box whose top face is at y = 0.
  GameObject& Ground(float friction = 1.0f) {
    // No Rigidbody is added, so a ray that hits the ground reports a null rigidbody.
    GameObject& g = Make("Ground", {0, -1, 0});
    auto* box = g.AddComponent<BoxCollider>();
    box->size = {100, 2, 100};
    box->friction = friction;
    return g;
  }

  Rigidbody& Ball(const std::string& name, const Vector3& position, float radius = 0.5f, float mass = 1.0f) {
    GameObject& o = Make(name, position);
    o.AddComponent<SphereCollider>()->radius = radius;
    auto* body = o.AddComponent<Rigidbody>();
    body->mass = mass;
    return *body;
  }

  // The size is in full edge lengths: a unit box at y = 2 has its top at 2.5.
  Rigidbody& Box(const std::string& name, const Vector3& position, const Vector3& size = {1, 1, 1},
                 float mass = 1.0f) {
    GameObject& o = Make(name, position);
    o.AddComponent<BoxCollider>()->size = size;
    auto* body = o.AddComponent<Rigidbody>();
    body->mass = mass;
    return *body;
  }

  PhysicsWorld& world() { return scene().System<PhysicsWorld>(); }

 private:
  std::unique_ptr<SceneRunner> runner_;
};

}  // namespace tumble::test
