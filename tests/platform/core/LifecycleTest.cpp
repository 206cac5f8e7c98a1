/*
 * Checks which component handlers a scene calls, in what order, and how lookups and reparenting
 * treat the object tree. A Recorder appends "label.Handler" to the shared gCalls log; the
 * lifecycle tests drive a SceneRunner frame by frame and compare the log with an exact sequence.
 * The log and the clock are static, so the fixture resets both before a test, and tests clear the
 * log again wherever the next expectation should cover just the steps that follow. The last two
 * tests use a bare Scene without a runner and read the tree itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/SceneRunner.h"
#include "platform/core/Time.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/tasks/Task.h"

namespace tumble {
namespace {

// Global so that it outlives the components: the teardown test reads it after the runner and its
// scene are gone.
std::vector<std::string> gCalls;

class Recorder : public Component {
 public:
  // The default shows up in entries logged inside AddComponent, before a test has had the chance
  // to assign a label.
  std::string label = "r";

  void Awake() override { gCalls.push_back(label + ".Awake"); }
  void OnEnable() override { gCalls.push_back(label + ".OnEnable"); }
  void OnDisable() override { gCalls.push_back(label + ".OnDisable"); }
  void Start() override { gCalls.push_back(label + ".Start"); }
  void Update() override { gCalls.push_back(label + ".Update"); }
  void FixedUpdate() override { gCalls.push_back(label + ".FixedUpdate"); }

  static void Reflect(TypeBuilder<Recorder>& t) { t.Field("label", &Recorder::label); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    gCalls.clear();
  }
  // Assigns the label after AddComponent returns. On an active object Awake and OnEnable are
  // therefore already logged as "r."; on an inactive one they come later and carry the given
  // label.
  Recorder* Add(GameObject& o, const std::string& label) {
    auto* r = o.AddComponent<Recorder>();
    r->label = label;
    return r;
  }
};

TEST_F(LifecycleTest, AwakeAndStartRunOnceBeforeTheFirstUpdate) {
  SceneRunner runner(std::make_unique<Scene>());
  GameObject& o = runner.scene().CreateGameObject("A");
  Recorder* r = o.AddComponent<Recorder>();
  // Awake and OnEnable run at creation, before the label is set.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  r->label = "a";
  gCalls.clear();
  // A physics step is 0.02 s long. The first 0.01 s owes none, the second completes one, so
  // FixedUpdate lands between the two Updates, and Start has run before either.
  runner.Frame(0.01f);  // no physics step owed yet
  runner.Frame(0.01f);  // one step
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a.Start", "a.Update", "a.FixedUpdate", "a.Update"}));
}

TEST_F(LifecycleTest, InactiveObjectsWaitForActivationAndStopGettingCalls) {
  SceneRunner runner(std::make_unique<Scene>());
  Scene& scene = runner.scene();
  GameObject& parent = scene.CreateGameObject("Parent");
  parent.SetActive(false);
  // The child's own flag stays true; it is inactive through its parent alone, which is what the
  // two flag checks below tell apart.
  GameObject& child = scene.CreateGameObject("Child", &parent.transform());
  Add(child, "c");  // label set after Awake would have run: nothing ran
  EXPECT_TRUE(gCalls.empty());
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());

  runner.Frame(1.0f / 60);
  EXPECT_TRUE(gCalls.empty());

  parent.SetActive(true);
  // Awake waited, so it already sees the label set after creation.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  gCalls.clear();
  // The silent frame above still added 0.0167 s to the time owed. This frame brings it to 0.0333
  // s, so one 0.02 s step runs, after Start and before Update.
  runner.Frame(1.0f / 60);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c.Start", "c.FixedUpdate", "c.Update"}));

  gCalls.clear();
  parent.SetActive(false);
  // This frame would owe a physics step as well, yet the inactive child gets neither FixedUpdate
  // nor Update.
  runner.Frame(1.0f / 60);
  parent.SetActive(true);
  // Re-activation enables again but never repeats Awake or Start.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdatesAndDestroyIsDeferred) {
  SceneRunner runner(std::make_unique<Scene>());
  GameObject& o = runner.scene().CreateGameObject("A");
  Recorder* a = Add(o, "a");
  GameObject& other = runner.scene().CreateGameObject("B");
  Add(other, "b");
  // Disabled before its first frame, so "a" doesn't get Start either. The log is cleared
  // afterwards to drop the calls made while setting up.
  a->SetEnabled(false);
  gCalls.clear();
  runner.Frame(1.0f / 60);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"b.Start", "b.Update"}));

  gCalls.clear();
  Component::Destroy(&other);
  EXPECT_NE(runner.scene().Find("B"), nullptr);  // still there until the frame ends
  // Time owed is now 2/60 s, enough for a physics step, but "b" gets neither that nor an Update.
  // Its OnDisable comes with the removal.
  runner.Frame(1.0f / 60);
  EXPECT_EQ(runner.scene().Find("B"), nullptr);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"b.OnDisable"}));  // no handlers once doomed
}

TEST_F(LifecycleTest, AComponentDestroyedAloneIsDisabledAndLeavesItsObject) {
  SceneRunner runner(std::make_unique<Scene>());
  GameObject& o = runner.scene().CreateGameObject("A");
  Recorder* a = Add(o, "a");
  Add(o, "b");
  runner.Frame(1.0f / 60);
  gCalls.clear();

  // Destroys one component, not its object. The removal waits for the end of the frame, so
  // a.OnDisable is logged after the calls to "b".
  Component::Destroy(a);
  runner.Frame(1.0f / 60);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"b.FixedUpdate", "b.Update", "a.OnDisable"}));
  // The object survives at the same address, and GetComponent now finds the second Recorder
  // because the first has left.
  ASSERT_EQ(runner.scene().Find("A"), &o);
  EXPECT_EQ(o.GetComponent<Recorder>()->label, "b");
}

// Stops its work when switched off, as a label animating on a task does.
class Tidy : public Component {
 public:
  void OnEnable() override { StartTask(Wait()); }
  // Calls back into the task and invoke machinery, so that machinery must still be usable when a
  // scene being torn down disables its components.
  void OnDisable() override {
    StopAllTasks();
    CancelInvoke();
    gCalls.push_back("tidy.OnDisable");
  }
  // Never finishes, so a task is still pending whenever the component is disabled.
  Task Wait() {
    while (true) co_await Seconds(1.0f);
  }
};

TEST_F(LifecycleTest, AComponentMayStopItsTasksAsItsSceneGoes) {
  // Held by pointer so that the test picks the moment of destruction and can look at the log
  // afterwards.
  auto runner = std::make_unique<SceneRunner>(std::make_unique<Scene>());
  runner->scene().CreateGameObject("A").AddComponent<Tidy>();
  runner->Frame(1.0f / 60);
  gCalls.clear();
  runner.reset();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"tidy.OnDisable"}));
}

TEST_F(LifecycleTest, LookupsFollowTheHierarchy) {
  Scene scene;
  GameObject& root = scene.CreateGameObject("Player");
  GameObject& a = scene.CreateGameObject("Root", &root.transform());
  GameObject& b = scene.CreateGameObject("Body", &a.transform());
  GameObject& c = scene.CreateGameObject("Arm", &b.transform());
  // Added out of tree order on purpose: 0, 2, 3, 1. The results below come back as 0, 1, ..., 3,
  // which shows that the search follows the hierarchy and not the order of creation.
  Add(root, "0");
  Add(b, "2");
  Add(c, "3");
  Add(a, "1");
  EXPECT_EQ(scene.Find("Player/Root/Body/Arm"), &c);
  EXPECT_EQ(scene.Find("Player/Nope"), nullptr);
  EXPECT_EQ(c.Path(), "Player/Root/Body/Arm");

  auto all = root.GetComponentsInChildren<Recorder>();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0]->label, "0");
  EXPECT_EQ(all[1]->label, "1");
  EXPECT_EQ(all[3]->label, "3");
  // Switching off Body also hides Arm below it, so two of the four Recorders remain unless the
  // caller asks for inactive ones too.
  b.SetActive(false);
  EXPECT_EQ(root.GetComponentsInChildren<Recorder>().size(), 2u);
  EXPECT_EQ(root.GetComponentsInChildren<Recorder>(true).size(), 4u);
  EXPECT_EQ(scene.FindFirstObjectByType<Recorder>()->label, "0");
  // The same search started from a component, here one whose own object is inactive at this point.
  EXPECT_EQ(c.GetComponent<Recorder>()->FindFirstObjectByType<Recorder>()->label, "0");
}

TEST_F(LifecycleTest, ReparentingKeepsWorldPlacementOrLocalValues) {
  Scene scene;
  GameObject& p = scene.CreateGameObject("P");
  p.transform().SetPosition({10, 0, 0});
  p.transform().SetRotation(Quaternion::Euler(0, 90, 0));
  GameObject& c = scene.CreateGameObject("C");
  c.transform().SetPosition({10, 0, 1});

  // True keeps the world placement. The offset from parent to child is (0, 0, 1) in the world; a
  // yaw of 90 turns local -x to world +z, so the local position becomes (-1, 0, 0).
  c.transform().SetParent(&p.transform(), true);
  EXPECT_NEAR(c.transform().position().z, 1.0f, 1e-5f);
  EXPECT_NEAR(c.transform().localPosition().x, -1.0f, 1e-5f);  // +z of the world is -x of a yawed parent

  // False keeps the local values instead: the local x of -1 now counts from the world origin, so
  // the object moves from x = 10 to x = -1 and becomes a root again.
  c.transform().SetParent(nullptr, false);
  EXPECT_NEAR(c.transform().position().x, -1.0f, 1e-5f);
  EXPECT_EQ(scene.roots().size(), 2u);

  // Rotate turns about the object's own axes.
  GameObject& r = scene.CreateGameObject("R");
  r.transform().SetRotation(Quaternion::Euler(0, 90, 0));
  // Two yaws of 90 add up to 180, so forward points to -z.
  r.transform().Rotate(0, 90, 0);
  EXPECT_NEAR(r.transform().forward().z, -1.0f, 1e-5f);
  // This step tells own axes from world axes. Pitching about the object's own x axis tips its
  // forward down to -y; about the world's x axis the same turn would lift -z to +y.
  r.transform().Rotate(90, 0, 0);
  EXPECT_NEAR(r.transform().forward().y, -1.0f, 1e-5f);
}

}  // namespace
}  // namespace tumble
