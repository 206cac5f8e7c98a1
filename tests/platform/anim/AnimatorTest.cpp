/*
 * Plays animators inside a SceneRunner in fixed steps and checks their state changes, the poses
 * they write and the errors they log. Setting a parameter moves nothing by itself: a transition is
 * taken in a later runner frame, so tests set parameters, run frames and then look. The fixture
 * owns the runner and the runner its scene, so pointers to objects and animators last only as long
 * as that runner, or the scene if the object is not kept. Small controllers are written inline;
 * the game's own ones come from the assets folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Debug.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/LoadContext.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/sceneio/JsonFile.h"
#include "platform/sceneio/SceneLoader.h"

namespace tumble {
namespace {

// Twenty steps make a second. The waits below are multiples of this step, so their frame counts
// are exact: 0.35 s is 7 frames.
constexpr float kFrame = 0.05f;

// The name "test.json" ends up in the animator's error messages, which a test below matches word
// for word.
std::shared_ptr<AnimatorController> Controller(const std::string& text) {
  return AnimatorController::Parse(JsonFile::Parse(text, "test.json"), "test.json");
}

// Three states on one empty clip, chained by the same trigger and a bool gate.
constexpr const char* kChain = R"({
  "parameters": [{"name": "t", "type": "trigger"}, {"name": "gate", "type": "bool"}],
  "states": [{"name": "A", "clip": "c"}, {"name": "B", "clip": "c"}, {"name": "C", "clip": "c"}],
  "transitions": [
    {"from": "A", "to": "B", "conditions": [{"parameter": "t"}, {"parameter": "gate", "equals": true}]},
    {"from": "B", "to": "C", "conditions": [{"parameter": "t"}]},
    {"from": "B", "to": "A", "conditions": [{"parameter": "gate", "equals": false}]}],
  "clips": {"c": {"length": 1}}
})";

// The tolerance is absolute and applies per axis, which suits the small coordinates used here.
void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Measures the angle between the two rotations instead of comparing Euler angles, since different
// Euler triples can describe the same rotation.
void ExpectRotation(const Quaternion& actual, const Vector3& euler, const std::string& what) {
  EXPECT_LT(Quaternion::Angle(actual, Quaternion::Euler(euler)), 0.05f) << what;
}

class AnimatorTest : public ::testing::Test {
 protected:
  // Two tests call this again inside their loops to start a case from an empty scene, so it must
  // stay repeatable. Replacing the runner destroys the old scene, and with it the animators and
  // transforms taken from it. Clearing the captured log keeps one case's warnings from satisfying
  // the next case's checks.
  void SetUp() override {
    Time::Reset();
    RegisterAnimTypes();
    Debug::ClearCapture();
    runner = std::make_unique<SceneRunner>(std::make_unique<Scene>());
  }

  // A figure: Rig with Body, Body/LeftArm, LeftLeg, RightLeg.
  Animator* Figure(std::shared_ptr<AnimatorController> controller) {
    Scene& scene = runner->scene();
    GameObject& rig = scene.CreateGameObject("Rig");
    GameObject& body = scene.CreateGameObject("Body", &rig.transform());
    scene.CreateGameObject("LeftArm", &body.transform());
    scene.CreateGameObject("LeftLeg", &rig.transform());
    scene.CreateGameObject("RightLeg", &rig.transform());
    auto* anim = rig.AddComponent<Animator>();
    // Set before the first frame and before any parameter call: an animator without a controller
    // logs an error for such a call instead of storing the value.
    anim->controller = std::move(controller);
    return anim;
  }
  // The path must name an existing object, because the result of Find is dereferenced at once.
  Transform& Part(const char* path) { return runner->scene().Find(path)->transform(); }
  void Run(float seconds) {
    // The small margin absorbs rounding in the running sum: after 20 steps t may stand a hair
    // below 1.0, and without the margin a 21st frame would run.
    for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame) runner->Frame(kFrame);
  }

  std::unique_ptr<SceneRunner> runner;
};

TEST_F(AnimatorTest, ATriggerIsConsumedByExactlyOneTransition) {
  Animator* anim = Figure(Controller(kChain));
  // The gate stays open for the whole test, because a shut gate would send B back to A and hide
  // what is being tested.
  anim->SetBool("gate", true);
  anim->SetTrigger("t");
  runner->Frame(kFrame);
  EXPECT_EQ(anim->GetCurrentStateName(), "B");
  // Ten more frames in B, any of which would move on to C if the trigger had outlived A → B.
  Run(0.5f);
  EXPECT_EQ(anim->GetCurrentStateName(), "B") << "B → C needs the trigger that A → B used";
  anim->SetTrigger("t");
  runner->Frame(kFrame);
  EXPECT_EQ(anim->GetCurrentStateName(), "C");
}

TEST_F(AnimatorTest, ATriggerNoTransitionCanTakeStaysSetUntilOneCan) {
  Animator* anim = Figure(Controller(kChain));
  anim->SetTrigger("t");
  // The trigger waits through ten frames in which its transition is blocked, and must still be
  // there when the gate opens.
  Run(0.5f);
  EXPECT_EQ(anim->GetCurrentStateName(), "A") << "the gate is shut";
  anim->SetBool("gate", true);
  runner->Frame(kFrame);
  EXPECT_EQ(anim->GetCurrentStateName(), "B");

  // Back to A with the trigger spent: opening the gate alone goes nowhere.
  anim->SetBool("gate", false);
  // The shut gate alone takes B back to A, with no trigger involved.
  runner->Frame(kFrame);
  ASSERT_EQ(anim->GetCurrentStateName(), "A");
  anim->SetBool("gate", true);
  Run(0.2f);
  EXPECT_EQ(anim->GetCurrentStateName(), "A");

  // A reset trigger is gone too.
  anim->SetBool("gate", false);
  anim->SetTrigger("t");
  // The reset happens while the gate is still shut, so no frame has had a chance to use the
  // trigger.
  anim->ResetTrigger("t");
  anim->SetBool("gate", true);
  Run(0.2f);
  EXPECT_EQ(anim->GetCurrentStateName(), "A");
}

TEST_F(AnimatorTest, CharacterRunsJumpsAndLandsBackIntoItsRun) {
  SceneLoader loader(TUMBLE_SOURCE_DIR "/assets");
  LoadContext ctx(runner->scene(), loader.assetRoot());
  Animator* anim = Figure(AnimatorController::FromSceneData("anim/character.json", ctx));
  runner->Frame(kFrame);
  EXPECT_EQ(anim->GetCurrentStateName(), "Idle");

  anim->SetBool("run", true);
  EXPECT_TRUE(anim->GetBool("run"));
  runner->Frame(kFrame);
  EXPECT_EQ(anim->GetCurrentStateName(), "Run");
  Run(0.3f);
  EXPECT_GT(Quaternion::Angle(Part("Rig/LeftLeg").localRotation(), Quaternion::Identity()), 10.0f) << "legs swing";

  anim->SetTrigger("jump");
  runner->Frame(kFrame);
  EXPECT_EQ(anim->GetCurrentStateName(), "Jump");
  // Eight frames after the jump began it must still be playing, and three more must end it, so the
  // change falls between 0.4 and 0.55 s after entry.
  Run(0.4f);
  EXPECT_EQ(anim->GetCurrentStateName(), "Jump") << "left before its exit time";
  Run(0.15f);
  // The run flag was never cleared, so the landing leads to Run and not to Idle.
  EXPECT_EQ(anim->GetCurrentStateName(), "Run");

  anim->SetBool("run", false);
  runner->Frame(kFrame);
  EXPECT_EQ(anim->GetCurrentStateName(), "Idle");
  EXPECT_FALSE(anim->GetBool("run"));
  // "LeftArm" is under Body in this figure and "RightArm" is missing: warned, not fatal.
  EXPECT_TRUE(Debug::Contains("animates 'LeftArm', which is not below 'Rig'"));
}

TEST_F(AnimatorTest, ClipsMoveNamedChildrenAsKeyframed) {
  struct Case {
    bool loop;
    float at;
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
  };
  // Keys: Body/LeftArm position (0,0,0) → (2,0,0) at 1 s, held to 2 s; its rotation 0 → 90
  // about y over 1 s; the rig's own scale 1 → 3 over 2 s.
  const Case cases[] = {
      {true, 0.5f, {1, 0, 0}, {0, 45, 0}, {1.5f, 1.5f, 1.5f}},
      {true, 1.5f, {2, 0, 0}, {0, 90, 0}, {2.5f, 2.5f, 2.5f}},
      {true, 2.5f, {1, 0, 0}, {0, 45, 0}, {1.5f, 1.5f, 1.5f}},
      {false, 2.5f, {2, 0, 0}, {0, 90, 0}, {3, 3, 3}},
  };
  for (const Case& c : cases) {
    // Gives each case a new runner and scene; a second Rig in the old scene would make the paths
    // ambiguous.
    SetUp();
    Animator* anim = Figure(Controller(std::string(R"({
      "states": [{"name": "S", "clip": "c", "loop": )") + (c.loop ? "true" : "false") + R"(}],
      "clips": {"c": {"length": 2, "tracks": [
        {"path": "Body/LeftArm", "property": "localPosition", "keys": [[0, [0, 0, 0]], [1, [2, 0, 0]]]},
        {"path": "Body/LeftArm", "property": "localRotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]},
        {"path": "", "property": "localScale", "keys": [[0, [1, 1, 1]], [2, [3, 3, 3]]]}]}}
    })"));
    // Body is moved by hand and no track names it, so it must still be at this place after the
    // run.
    Part("Rig/Body").SetLocalPosition({0, 5, 0});
    Run(c.at);
    const std::string what = std::string(c.loop ? "looping" : "once") + " at " + std::to_string(c.at);
    // The state's time is not wrapped by looping: it reads 2.5 even where the clip is back at 0.5.
    EXPECT_NEAR(anim->GetCurrentStateTime(), c.at, 1e-3f) << what;
    ExpectNear(Part("Rig/Body/LeftArm").localPosition(), c.position, what);
    ExpectRotation(Part("Rig/Body/LeftArm").localRotation(), c.euler, what);
    ExpectNear(Part("Rig").localScale(), c.scale, what);
    ExpectNear(Part("Rig/Body").localPosition(), {0, 5, 0}, what + ": an object no track names");
  }
}

TEST_F(AnimatorTest, ADisabledAnimatorFreezesAndResumes) {
  Animator* anim = Figure(Controller(R"({
    "parameters": [{"name": "t", "type": "trigger"}],
    "states": [{"name": "A", "clip": "move"}, {"name": "B", "clip": "move"}],
    "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "t"}]}],
    "clips": {"move": {"length": 4, "tracks": [
      {"path": "LeftLeg", "property": "localPosition", "keys": [[0, [0, 0, 0]], [4, [4, 0, 0]]]}]}}
  })"));
  Run(1.0f);
  anim->SetEnabled(false);
  Transform& leg = Part("Rig/LeftLeg");
  const Vector3 frozenAt = leg.localPosition();
  // The version is compared along with the position, to look for writes and not just for movement.
  const unsigned version = leg.version();
  const float time = anim->GetCurrentStateTime();
  // Set while disabled: it must wait, and be used by the first frame after the animator is
  // enabled.
  anim->SetTrigger("t");
  Run(1.0f);
  EXPECT_EQ(anim->GetCurrentStateName(), "A") << "a transition ran while disabled";
  EXPECT_EQ(anim->GetCurrentStateTime(), time);
  EXPECT_EQ(leg.version(), version) << "a frozen animator wrote";
  EXPECT_EQ(leg.localPosition(), frozenAt);

  anim->SetEnabled(true);
  runner->Frame(kFrame);
  EXPECT_EQ(anim->GetCurrentStateName(), "B") << "the trigger set while frozen";
  Run(1.0f);
  // The clip covers 4 units in 4 s, so 20 frames in B give x = 1. The frame that took the
  // transition must not count towards B's time, or x would be 1.05.
  ExpectNear(leg.localPosition(), {1, 0, 0}, "B plays its clip from the start");
}

// The game's pivot: disabled in scene data and switched on by a delayed call.
class PivotStarter : public Component {
 public:
  // The delay is counted in frame time, so it ends after 30 frames of the test's step.
  void Start() override { Invoke("EnablePivot", 1.5f); }
  void EnablePivot() { GetComponent<Animator>()->SetEnabled(true); }
  // Registers the same name that Start passes to Invoke; the two strings have to match.
  static void Reflect(TypeBuilder<PivotStarter>& t) { t.Operation("EnablePivot", &PivotStarter::EnablePivot); }
};

TEST_F(AnimatorTest, ASceneDisabledAnimatorStartsOnADelayedCall) {
  // Has to come before LoadText, whose scene data names this type.
  TypeRegistry::Instance().Register<PivotStarter>("PivotStarter");
  SceneLoader loader(TUMBLE_SOURCE_DIR "/assets");
  runner = std::make_unique<SceneRunner>(loader.LoadText(R"({"objects": [{"name": "Pivot", "components": [
      {"type": "Animator", "controller": "anim/spin.json", "enabled": false}, {"type": "PivotStarter"}]}]})",
                                                         "menu.json"));
  Transform& pivot = Part("Pivot");
  Run(1.4f);
  EXPECT_EQ(pivot.localRotation(), Quaternion::Identity()) << "turned before it was enabled";
  // A disabled animator is not in the system's list at all, so it costs nothing per frame.
  EXPECT_EQ(runner->scene().System<AnimationSystem>().animators().size(), 0u);
  // 1.4 + 1.1 = 2.5 s in total, of which 1.0 s comes after the start. A frame is 4.5 degrees at
  // this speed, so the tolerance of 6 allows the spin to begin one frame early or late.
  Run(1.1f);
  // Enabled at 1.5 s, the spin has played about a second: a quarter turn.
  EXPECT_NEAR(pivot.localRotation().eulerAngles().y, 90.0f, 6.0f);
}

TEST_F(AnimatorTest, MenuCameraGlidesBetweenItsPoses) {
  SceneLoader loader(TUMBLE_SOURCE_DIR "/assets");
  LoadContext ctx(runner->scene(), loader.assetRoot());
  const auto controller = AnimatorController::FromSceneData("anim/menu_camera.json", ctx);
  GameObject& camera = runner->scene().CreateGameObject("MenuCamera");
  auto* anim = camera.AddComponent<Animator>();
  anim->controller = controller;
  const Vector3 normal{0, 2.4f, -6.5f};
  const Vector3 shop{1.9f, 1.9f, -1.4f};

  runner->Frame(kFrame);
  ExpectNear(camera.transform().localPosition(), normal, "the first frame takes the default pose");
  anim->SetTrigger("isShop");
  // This frame enters Shop and starts the glide without using up any of it, so the six frames of
  // the next run are exactly half of 0.6 s.
  runner->Frame(kFrame);
  EXPECT_EQ(anim->GetCurrentStateName(), "Shop");
  Run(0.3f);
  EXPECT_TRUE(anim->IsInTransition());
  ExpectNear(camera.transform().localPosition(), (normal + shop) * 0.5f, "halfway through the 0.6 s glide");
  // 0.3 + 0.35 = 0.65 s, one frame past the end of the glide.
  Run(0.35f);
  EXPECT_FALSE(anim->IsInTransition());
  ExpectNear(camera.transform().localPosition(), shop, "arrived");
  ExpectRotation(camera.transform().localRotation(), {4, 9, 0}, "arrived");

  anim->SetTrigger("isNormalState");
  Run(1.0f);
  EXPECT_EQ(anim->GetCurrentStateName(), "Normal");
  ExpectNear(camera.transform().localPosition(), normal, "back");
}

// A falling character whose animator sits next to its rigid body. With the model set, the
// clips bob and swing the model while the body falls freely; without it, the clip's
// tracks for the body's own object would pin it in place every frame, so they are skipped.
TEST_F(AnimatorTest, AFiguresClipsMoveItsModelAndNeverItsBody) {
  RegisterPhysicsTypes();
  for (const bool withModel : {true, false}) {
    SetUp();
    RegisterPhysicsTypes();
    SceneLoader loader(TUMBLE_SOURCE_DIR "/assets");
    // The two rounds differ only in the animator's "model" field: the child named Model, or null,
    // which leaves the tracks aimed at the object that carries the body.
    runner = std::make_unique<SceneRunner>(loader.LoadText(std::string(R"({"objects": [{"name": "Guy", "position": [0, 10, 0],
        "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"},
                       {"type": "Animator", "controller": "anim/character.json", "model": )") +
                                                               (withModel ? "\"Guy/Model\"" : "null") + R"(}],
        "children": [{"name": "Model", "children": [{"name": "LeftLeg"}, {"name": "RightLeg"}]}]}]})",
                                                           "figure.json"));
    const std::string what = withModel ? "with a model" : "on the body itself";
    auto* anim = runner->scene().Find("Guy")->GetComponent<Animator>();
    anim->SetBool("run", true);
    float highestBob = 0.0f;
    for (int i = 0; i < 20; ++i) {
      runner->Frame(kFrame);
      // Keeps the highest point over the whole second, because the bob goes up and down and may be
      // near zero in the last frame.
      highestBob = std::max(highestBob, Part("Guy/Model").localPosition().y);
    }
    // One second of free fall from rest: 4.9 m.
    EXPECT_NEAR(Part("Guy").position().y, 10.0f - 4.9f, 0.3f) << what;
    EXPECT_NEAR(runner->scene().Find("Guy")->GetComponent<Rigidbody>()->velocity().y, -9.81f, 0.3f) << what;
    if (withModel) {
      EXPECT_GT(highestBob, 0.02f) << "the run's bob moves the model";
      EXPECT_GT(Quaternion::Angle(Part("Guy/Model/LeftLeg").localRotation(), Quaternion::Identity()), 10.0f);
      EXPECT_FALSE(Debug::Contains("carries a Rigidbody"));
    } else {
      // The skipped tracks must leave a warning, so that a figure set up without a model can be
      // told from one whose clip is empty.
      EXPECT_TRUE(Debug::Contains("animates 'Guy', which carries a Rigidbody; its tracks are skipped"));
      EXPECT_EQ(Part("Guy").localRotation(), Quaternion::Identity()) << "the run's lean reached the body";
    }
  }
}

TEST_F(AnimatorTest, MisusedParametersAreReportedOncePerName) {
  Animator* anim = Figure(Controller(kChain));
  struct Case {
    void (*call)(Animator&);
    const char* expected;
  };
  // The animator is shared and reports once per name, so each case uses a name no earlier case has
  // used. The lambdas capture nothing, which lets them convert to plain function pointers.
  const Case cases[] = {
      {[](Animator& a) { a.SetBool("nope", true); }, "SetBool: no parameter \"nope\" in test.json"},
      {[](Animator& a) { a.SetTrigger("gate"); }, "SetTrigger: \"gate\" is a bool in test.json, not a trigger"},
      {[](Animator& a) { a.SetBool("t", true); }, "SetBool: \"t\" is a trigger in test.json, not a bool"},
      {[](Animator& a) { (void)a.GetBool("missing"); }, "GetBool: no parameter \"missing\""},
  };
  for (const Case& c : cases) {
    Debug::ClearCapture();
    // Three equal calls must leave a single message.
    for (int i = 0; i < 3; ++i) c.call(*anim);
    ASSERT_EQ(Debug::Captured().size(), 1u) << c.expected;
    EXPECT_EQ(Debug::Captured()[0].level, LogLevel::Error);
    EXPECT_NE(Debug::Captured()[0].text.find("Animator on 'Rig': "), std::string::npos);
    EXPECT_NE(Debug::Captured()[0].text.find(c.expected), std::string::npos) << Debug::Captured()[0].text;
  }
  // Had the mistaken calls taken effect, both "t" and "gate" would now be set, which is just what
  // A → B needs.
  runner->Frame(kFrame);
  EXPECT_EQ(anim->GetCurrentStateName(), "A") << "a misused parameter changed the state machine";

  auto* bare = runner->scene().CreateGameObject("Bare").AddComponent<Animator>();
  Debug::ClearCapture();
  bare->SetTrigger("jump");
  bare->SetBool("run", true);
  // Without a controller the report is made once per animator, not per name: two calls with
  // different names leave one message.
  EXPECT_EQ(Debug::Captured().size(), 1u);
  EXPECT_TRUE(Debug::Contains("without a controller"));
  runner->Frame(kFrame);
  EXPECT_EQ(bare->GetCurrentStateName(), "");
}

TEST_F(AnimatorTest, AnimationGoesOnInTheNextSceneForAKeptObject) {
  Animator* anim = Figure(Controller(kChain));
  // Without this the animator would go away with the old scene, and the pointer used after the
  // load would dangle.
  Component::DontDestroyOnLoad(&anim->gameObject());
  runner->SetLoader([](const std::string&) { return std::make_unique<Scene>("next"); });
  runner->LoadScene("next");
  // The new scene is in place after this frame. Animation systems belong to a scene, so the kept
  // animator has to be taken up by the next scene's one to go on changing state.
  runner->Frame(kFrame);
  ASSERT_EQ(runner->scene().name(), "next");
  anim->SetBool("gate", true);
  anim->SetTrigger("t");
  Run(0.2f);
  EXPECT_EQ(anim->GetCurrentStateName(), "B");
}

}  // namespace
}  // namespace tumble
