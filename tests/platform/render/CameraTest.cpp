/*
 * Checks which camera the static lookup hands out and how a camera turns its object's pose into a
 * view. Objects are built by hand in a Scene, cameras are tagged, switched and destroyed, and the
 * lookup is asked again after each change. Small helper components stand in for game scripts where
 * the order of waking or a move during a step matters. Where a test steps frames, it does so
 * through a SceneRunner, which owns the scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Debug.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/render/Camera.h"

namespace tumble {
namespace {

TEST(CameraTest, MainIsTheEnabledCameraTaggedMainCamera) {
  SceneRunner runner(std::make_unique<Scene>());
  Scene& scene = runner.scene();
  GameObject& side = scene.CreateGameObject("Side");
  Camera* sideCamera = side.AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr) << "an untagged camera is not the main one";

  GameObject& main = scene.CreateGameObject("Main");
  main.tag = "MainCamera";
  Camera* mainCamera = main.AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), mainCamera);

  mainCamera->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  side.tag = "MainCamera";
  EXPECT_EQ(Camera::main(), sideCamera);
  mainCamera->SetEnabled(true);
  EXPECT_EQ(Camera::main(), sideCamera) << "the first enabled one wins";

  // Deactivating the object takes its camera out of the lookup although the component itself was
  // not disabled.
  side.SetActive(false);
  EXPECT_EQ(Camera::main(), mainCamera);
  Component::Destroy(&main);
  // The lookup is asked only after a frame has run, since Destroy is a request and not an
  // immediate delete. The side object is still inactive, so nothing is left to find.
  runner.Frame(0.01f);
  EXPECT_EQ(Camera::main(), nullptr);
}

// A scene loading while the one it replaces still runs: its components find its own camera.
TEST(CameraTest, MainIsTheNewestScenesCamera) {
  SceneRunner runner(std::make_unique<Scene>("old"));
  GameObject& oldEye = runner.scene().CreateGameObject("Eye");
  oldEye.tag = "MainCamera";
  Camera* oldCamera = oldEye.AddComponent<Camera>();
  auto next = std::make_unique<Scene>("next");
  GameObject& newEye = next->CreateGameObject("Eye");
  newEye.tag = "MainCamera";
  Camera* newCamera = newEye.AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), newCamera);
  // Deleting the newer scene must also withdraw its camera, or the lookup would return a dangling
  // pointer instead of the old one.
  next.reset();
  EXPECT_EQ(Camera::main(), oldCamera);
}

TEST(CameraTest, ViewLooksAlongTheObjectsForwardAxis) {
  Scene scene;
  GameObject& o = scene.CreateGameObject("Eye");
  Camera* cam = o.AddComponent<Camera>();
  o.transform().SetPosition({1, 2, 3});
  o.transform().SetRotation(Quaternion::Euler(0, 90, 0));
  // A yaw of 90 degrees turns forward from +z to +x. The point minus the eye is (4, 0, 0), which
  // becomes (0, 0, 4): view space has +z ahead.
  const Vector3 ahead = cam->ViewMatrix().MultiplyPoint({5, 2, 3});  // 4 m along world +x
  EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
  EXPECT_NEAR(ahead.y, 0.0f, 1e-4f);
  EXPECT_NEAR(ahead.z, 4.0f, 1e-4f);
}

// Components wake in file order; one listed before the camera must still find it.
class CameraSeeker : public Component {
 public:
  Camera* seen = nullptr;
  void Awake() override { seen = Camera::main(); }
};

TEST(CameraTest, MainIsFoundFromTheFirstAwakeWhateverTheOrder) {
  SceneRunner runner(std::make_unique<Scene>());
  Scene& scene = runner.scene();
  scene.SuspendLifecycle();  // as the scene loader does while it builds a file
  auto* seeker = scene.CreateGameObject("Player").AddComponent<CameraSeeker>();
  GameObject& eye = scene.CreateGameObject("Main Camera");
  eye.tag = "MainCamera";
  Camera* camera = eye.AddComponent<Camera>();
  scene.ResumeLifecycle();
  EXPECT_EQ(seeker->seen, camera);
}

class CameraMover : public Component {
 public:
  Vector3 to;
  // Runs again on every fixed step, so a bad target keeps coming back after the camera has been
  // restored.
  void FixedUpdate() override { transform().SetPosition(to); }
};

TEST(CameraTest, ACameraMovedToANonFinitePlaceGoesBackAndIsLoggedOnce) {
  SceneRunner runner(std::make_unique<Scene>());
  GameObject& eye = runner.scene().CreateGameObject("Main Camera");
  eye.tag = "MainCamera";
  eye.AddComponent<Camera>();
  auto* mover = eye.AddComponent<CameraMover>();
  mover->to = {1, 2, 3};
  runner.Frame(0.02f);
  Debug::ClearCapture();
  mover->to = {std::nanf(""), 2, 3};
  for (int i = 0; i < 5; ++i) runner.Frame(0.02f);
  EXPECT_EQ(eye.transform().position(), (Vector3{1, 2, 3}));
  EXPECT_EQ(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains("Camera on 'Main Camera': moved to a non-finite pose"));
}

}  // namespace
}  // namespace tumble
