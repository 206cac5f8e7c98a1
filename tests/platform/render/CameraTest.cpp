#include <gtest/gtest.h>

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

  side.SetActive(false);
  EXPECT_EQ(Camera::main(), mainCamera);
  Component::Destroy(&main);
  runner.Frame(0.01f);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(CameraTest, ViewLooksAlongTheObjectsForwardAxis) {
  Scene scene;
  GameObject& o = scene.CreateGameObject("Eye");
  Camera* cam = o.AddComponent<Camera>();
  o.transform().SetPosition({1, 2, 3});
  o.transform().SetRotation(Quaternion::Euler(0, 90, 0));
  const Vector3 ahead = cam->ViewMatrix().MultiplyPoint({5, 2, 3});  // 4 m along world +x
  EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
  EXPECT_NEAR(ahead.y, 0.0f, 1e-4f);
  EXPECT_NEAR(ahead.z, 4.0f, 1e-4f);
}

}  // namespace
}  // namespace tumble
