/*
 * Builds scenes in code or from JSON in a temporary folder, gathers them into a RenderList and
 * checks the resulting view, light and draw items. Gather takes the scene and the drawable size,
 * and yields an item for each filled material slot of a mesh, or for each live bone of a skinned
 * renderer. The list is a snapshot, so Gather has to run again after the scene changes. The last
 * two tests go through SceneLoader, which relies on the component types registered in SetUp.
 */
#include "platform/render/RenderList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Scene.h"
#include "platform/reflect/SceneLoadError.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFactory.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/sceneio/SceneLoader.h"

namespace tumble {
namespace {

// Compares entry by entry with an absolute tolerance, so rounding from a different order of
// multiplication does not count as a difference.
bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 16; ++i) {
    if (std::fabs(a.m[i] - b.m[i]) > 1e-5f) return false;
  }
  return true;
}

std::shared_ptr<Material> Paint(const Color& c) {
  auto m = std::make_shared<Material>();
  m->color = c;
  return m;
}

// Gives each test an empty project folder and the component types by name. The registry is a
// single shared instance, so types registered here stay after the test ends; the folder does not.
class RenderListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TypeRegistry& types = TypeRegistry::Instance();
    types.Register<Camera>("Camera");
    types.Register<Light>("Light");
    types.Register<MeshRenderer>("MeshRenderer");
    types.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    // The process id keeps test processes running at the same time out of each other's folders,
    // which TearDown deletes whole.
    root = std::filesystem::temp_directory_path() / ("tumble_render_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "materials");
    std::filesystem::create_directories(root / "scenes");
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  // The path is relative to root, and its folder must exist already, since ofstream creates none.
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // loader reads it.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }

  // The scene keeps the object; the caller gets a reference. The background differs from the black
  // that a scene without a camera clears to, so the clear colour shows where it came from.
  GameObject& AddCamera(Scene& scene) {
    GameObject& o = scene.CreateGameObject("Main Camera");
    o.tag = "MainCamera";
    o.transform().SetPosition({0, 1, -5});
    o.AddComponent<Camera>()->backgroundColor = {0.1f, 0.2f, 0.3f, 1.0f};
    return o;
  }

  std::filesystem::path root;
};

TEST_F(RenderListTest, GathersEnabledRenderersOfActiveObjectsFromTheMainCamera) {
  Scene scene;
  GameObject& cameraObject = AddCamera(scene);
  GameObject& sunObject = scene.CreateGameObject("Sun");
  sunObject.transform().SetRotation(Quaternion::Euler(50, 30, 0));
  sunObject.AddComponent<Light>()->intensity = 1.2f;

  const auto box = MeshFactory::Box({1, 1, 1});
  const auto red = Paint(Color::Red());
  const auto overlay = Paint({1, 1, 1, 0.3f});
  GameObject& shown = scene.CreateGameObject("Shown");
  shown.transform().SetPosition({1, 0, 0});
  shown.transform().SetLocalScale({2, 2, 2});
  auto* renderer = shown.AddComponent<MeshRenderer>();
  renderer->mesh = box;
  // Three slots, one empty, must give two items in slot order, both with the same mesh and matrix.
  renderer->materials = {red, nullptr, overlay};

  GameObject& disabled = scene.CreateGameObject("Disabled");
  auto* off = disabled.AddComponent<MeshRenderer>();
  off->mesh = box;
  off->materials = {red};
  // Switches off the component alone, while the Inactive object below keeps its renderer enabled
  // and is switched off itself. Either one must be enough to leave the box out.
  off->SetEnabled(false);
  GameObject& inactive = scene.CreateGameObject("Inactive");
  auto* hidden = inactive.AddComponent<MeshRenderer>();
  hidden->mesh = box;
  hidden->materials = {red};
  inactive.SetActive(false);
  scene.CreateGameObject("NoMesh").AddComponent<MeshRenderer>()->materials = {red};

  RenderList list;
  list.Gather(scene, {1280, 720});
  ASSERT_TRUE(list.hasCamera());
  const Camera& camera = *cameraObject.GetComponent<Camera>();
  EXPECT_TRUE(SameMatrix(list.view().view, camera.ViewMatrix()));
  EXPECT_TRUE(SameMatrix(list.view().projection, camera.ProjectionMatrix(1280.0f / 720.0f)));
  EXPECT_EQ(list.view().clear, camera.backgroundColor);
  // The dot product of two unit vectors is near 1 only when they point the same way, so the light
  // must shine along the sun's forward axis.
  EXPECT_NEAR(Vector3::Dot(list.light().direction, sunObject.transform().forward()), 1.0f, 1e-5f);
  EXPECT_EQ(list.light().intensity, 1.2f);

  // The overlay draws the same mesh again; the empty slot is skipped.
  ASSERT_EQ(list.items().size(), 2u);
  EXPECT_EQ(list.items()[0].material, red);
  EXPECT_EQ(list.items()[1].material, overlay);
  for (const DrawItem& item : list.items()) {
    EXPECT_EQ(item.mesh, box);
    EXPECT_TRUE(SameMatrix(item.model, shown.transform().localToWorldMatrix()));
  }

  // Re-skinning is replacing the first slot; the next frame shows it.
  const auto green = Paint(Color::Green());
  renderer->SetMaterial(green);
  // Gathering into the same list must replace its contents: if items were appended, the first
  // would still be red.
  list.Gather(scene, {1280, 720});
  EXPECT_EQ(list.items()[0].material, green);
  EXPECT_EQ(renderer->materials.size(), 3u);
}

TEST_F(RenderListTest, SkinnedRendererDrawsAMeshAtEveryLiveBone) {
  Scene scene;
  AddCamera(scene);
  GameObject& body = scene.CreateGameObject("Body");
  GameObject& hips = scene.CreateGameObject("Hips", &body.transform());
  GameObject& chest = scene.CreateGameObject("Chest", &hips.transform());
  GameObject& head = scene.CreateGameObject("Head", &chest.transform());
  // The hips stand at height 1 and each local offset adds 0.5, which puts the chest at 1.5 and the
  // head at 2. The head's turn makes its matrix differ from the others in more than position.
  hips.transform().SetPosition({0, 1, 0});
  chest.transform().SetLocalPosition({0, 0.5f, 0});
  head.transform().SetLocalPosition({0, 0.5f, 0});
  head.transform().SetLocalRotation(Quaternion::Euler(0, 45, 0));

  const auto torso = MeshFactory::Capsule(0.2f, 0.6f);
  const auto skull = MeshFactory::Sphere(0.15f);
  auto* skin = body.AddComponent<SkinnedMeshRenderer>();
  skin->bones = {&hips.transform(), &chest.transform(), Ref<Transform>(), &head.transform()};
  // Fewer meshes than bones: the rest take the last one.
  skin->meshes = {torso, torso, torso, skull};
  const auto suit = Paint(Color::Blue());
  skin->materials = {suit};

  RenderList list;
  list.Gather(scene, {800, 600});
  ASSERT_EQ(list.items().size(), 3u) << "the unset bone is skipped";
  EXPECT_TRUE(SameMatrix(list.items()[0].model, hips.transform().localToWorldMatrix()));
  EXPECT_TRUE(SameMatrix(list.items()[1].model, chest.transform().localToWorldMatrix()));
  EXPECT_TRUE(SameMatrix(list.items()[2].model, head.transform().localToWorldMatrix()));
  // Meshes pair with bones by slot, not by live bone: the head is the third item but the fourth
  // slot, so it takes the skull and not the third torso.
  EXPECT_EQ(list.items()[2].mesh, skull);

  // Bones move the body without any write to the renderer.
  hips.transform().SetPosition({2, 1, 0});
  const auto shirt = Paint(Color::Yellow());
  skin->SetMaterial(shirt);
  list.Gather(scene, {800, 600});
  // Element 12 is the x translation. Only the hips were moved, to x = 2, and the head follows
  // through the chest because the offsets between them are along y.
  EXPECT_NEAR(list.items()[2].model.m[12], 2.0f, 1e-5f);
  for (const DrawItem& item : list.items()) EXPECT_EQ(item.material, shirt);

  // A destroyed bone leaves a gap, not a stopped frame.
  scene.Destroy(chest);
  scene.FlushDestroys();
  list.Gather(scene, {800, 600});
  EXPECT_EQ(list.items().size(), 1u);
}

TEST_F(RenderListTest, WithoutACameraNothingIsDrawnAndWithoutALightOnlyAmbient) {
  Scene scene;
  auto* r = scene.CreateGameObject("Box").AddComponent<MeshRenderer>();
  r->mesh = MeshFactory::Box({1, 1, 1});
  r->materials = {Paint(Color::Red())};
  RenderList list;
  // The renderer has both a mesh and a material, so the missing camera alone accounts for the
  // empty list.
  list.Gather(scene, {640, 480});
  EXPECT_FALSE(list.hasCamera());
  EXPECT_TRUE(list.items().empty());
  EXPECT_EQ(list.view().clear, Color::Black());

  AddCamera(scene);
  // Reuses the list that had no camera, so the earlier result must not linger. Zero height must
  // still leave the box in the list, and a missing light shows as intensity 0 without shadows.
  list.Gather(scene, {640, 0});
  EXPECT_TRUE(list.hasCamera());
  EXPECT_EQ(list.items().size(), 1u);
  EXPECT_EQ(list.light().intensity, 0.0f);
  EXPECT_FALSE(list.light().castsShadows);
  EXPECT_TRUE(std::isfinite(list.view().projection.m[0])) << "a zero-height drawable must not divide by zero";
}

TEST_F(RenderListTest, SceneFilesSetMeshesAndShareMaterialFiles) {
  Write("materials/skin.json", R"({ "color": [0.2, 0.6, 0.9], "specular": 0.1, "texture": "textures/skin.png" })");
  // A and B name the same material file, to test sharing. A's second material is a bare colour
  // string and C's is written inline, so all three ways of giving a material are loaded.
  Write("scenes/figure.json", R"({ "objects": [
    { "name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -4],
      "components": [ { "type": "Camera" } ] },
    { "name": "Sun", "rotation": {"euler": [60, 0, 0]},
      "components": [ { "type": "Light", "lightType": "Directional", "intensity": 0.9, "shadowStrength": 0.7 } ] },
    { "name": "A", "components": [ { "type": "MeshRenderer",
        "mesh": {"primitive": "capsule", "radius": 0.3, "height": 1.8, "axis": "x"},
        "materials": ["materials/skin.json", "#ff000080"] } ] },
    { "name": "B", "components": [ { "type": "MeshRenderer",
        "mesh": {"parts": [ {"mesh": "box", "position": [0, 0.5, 0]},
                            {"mesh": {"primitive": "sphere", "radius": 0.25}, "position": [0, 1.2, 0]} ]},
        "materials": ["materials/skin.json"] } ] },
    { "name": "C", "components": [ { "type": "SkinnedMeshRenderer", "bones": ["A", "B"], "meshes": ["sphere"],
        "materials": [{"color": [1, 1, 0, 1], "castShadows": false}] } ] }
  ] })");
  // Names resolve against root: "figure" is read from scenes/figure.json, and material paths start
  // at root, not at the scene's folder.
  SceneLoader loader(root.string());
  const auto scene = loader.Load("figure");
  const auto* a = scene->Find("A")->GetComponent<MeshRenderer>();
  const auto* b = scene->Find("B")->GetComponent<MeshRenderer>();
  const auto* c = scene->Find("C")->GetComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(a->mesh && b->mesh);
  ASSERT_EQ(a->materials.size(), 2u);
  EXPECT_EQ(a->materials[0], b->materials[0]) << "one material file, one shared material";
  EXPECT_EQ(a->materials[0]->texturePath, "textures/skin.png");
  EXPECT_EQ(a->materials[0]->SceneDataName(), "materials/skin.json");
  // The last two digits of #ff000080 are alpha: hex 80 is 128, and 128 / 255 is about 0.5, low
  // enough to count as transparent.
  EXPECT_NEAR(a->materials[1]->color.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_TRUE(a->materials[1]->IsTransparent());
  EXPECT_FALSE(c->materials[0]->castsShadows);
  ASSERT_EQ(c->bones.size(), 2u);
  EXPECT_EQ(c->bones[1].TryGet(), &scene->Find("B")->transform());

  // Both start below the expected values, so a mesh without vertices fails. The sphere tops out at
  // 1.2 + 0.25 = 1.45. The capsule's height of 1.8 includes its caps, giving 0.9 each way along x;
  // standing upright it would reach only its radius, 0.3.
  float top = -1.0f, right = -1.0f;
  for (const Vector3& p : b->mesh->positions) top = std::max(top, p.y);
  for (const Vector3& p : a->mesh->positions) right = std::max(right, p.x);
  EXPECT_NEAR(top, 1.45f, 1e-4f) << "the sphere part sits on top of the box part";
  EXPECT_NEAR(right, 0.9f, 1e-4f) << "the capsule lies along x";

  RenderList list;
  list.Gather(*scene, {1280, 720});
  // A gives two items for its two materials, B one although its mesh has two parts, and C two,
  // because its single sphere serves both bones.
  EXPECT_EQ(list.items().size(), 2u + 1u + 2u);
  EXPECT_EQ(list.light().shadowStrength, 0.7f);
}

TEST_F(RenderListTest, BadRenderDataFailsTheLoadNamingTheField) {
  // The file exists and is valid JSON, so the load must fail on the unknown key "colour" and not
  // on reading the file.
  Write("materials/broken.json", R"({ "colour": [1, 0, 0] })");
  struct Case {
    const char* component;
    const char* expected;
  };
  // Each case pairs one faulty field with a piece of text the error must contain. The "radus" case
  // also has a valid radius, so an unknown key must be refused even when nothing required is
  // absent.
  const Case cases[] = {
      {R"("mesh": "teapot")", "teapot"},
      {R"("mesh": {"primitive": "box", "size": [1, 0, 1]})", "box height"},
      {R"("mesh": {"primitive": "sphere", "radius": 1, "radus": 2})", "radus"},
      {R"("mesh": {"primitive": "capsule", "axis": "w"})", "axis"},
      {R"("materials": ["#12345"])", "#rrggbb"},
      {R"("materials": ["materials/missing.json"])", "materials/missing.json"},
      {R"("materials": ["materials/broken.json"])", "colour"},
      {R"("materials": ["../outside.json"])", ".."},
      {R"("materials": [{"texture": "/etc/passwd"}])", "absolute"},
      {R"("materials": [{"specular": -1}])", "specular"},
  };
  SceneLoader loader(root.string());
  for (const Case& c : cases) {
    const std::string text = std::string(R"({ "objects": [ { "name": "X", "components": [ { "type": "MeshRenderer", )") +
                             c.component + " } ] } ] }";
    try {
      // The second argument is the name the error must report, as the text comes from no file. A
      // load that succeeds is recorded as a failure without ending the loop, and the same loader
      // goes on to the next case after each throw.
      loader.LoadText(text, "bad.json");
      ADD_FAILURE() << "loaded: " << c.component;
    } catch (const SceneLoadError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.expected), std::string::npos) << c.component << " gave: " << message;
      EXPECT_NE(message.find("bad.json"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace tumble
