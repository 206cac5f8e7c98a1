/*
 * Runs the runner's obstacles in small scenes written for the tests and checks their motion, their
 * timing and their hold on the player. A SceneFile puts the JSON on disk, a Scenario made after it
 * loads that path and steps the time, and the checks read transforms and components. For the
 * cubes, RunFrames lets each recorder look once a frame, and Cycles then cuts the recorded writes
 * into legs and pauses. The cube and lollipop tests set the frame length themselves; the pivot and
 * spinner tests take the Scenario's default.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "SceneFile.h"
#include "platform/anim/Animator.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "runner/SphereChupaChups.h"
#include "support/Scenario.h"

namespace tumble::test {
namespace {

// Frame length in seconds, equal to the physics step (the spinner test counts 50 steps in 1 s).
// Frame counts below turn into seconds through it: 25 frames are 0.5 s and 50 are 1 s.
constexpr float kStep = 0.02f;

// Every write the cube's task makes to its local position, frame by frame.
struct Write {
  // Time::frameCount when the write was seen, so gaps between entries show frames without a write.
  int frame;
  Vector3 position;
};

// Finds writes by the transform's version, not by comparing positions, so a write that leaves the
// position unchanged still counts. Several writes within one frame show up as a single entry
// holding the last position.
class CubeRecorder {
 public:
  CubeRecorder(Scenario& s, const std::string& path) : cube_(s.Object(path).transform()) {}

  // After each frame.
  void Sample() {
    // The position is local, so it compares directly with the cube's scene position and its
    // targetVector, whatever the parent's place.
    if (cube_.version() != version_) writes.push_back({static_cast<int>(Time::frameCount), cube_.localPosition()});
    version_ = cube_.version();
  }

  std::vector<Write> writes;

 private:
  // A reference into the scene: the Scenario has to outlive the recorder, which it does when it is
  // declared first.
  Transform& cube_;
  // Initialised from cube_, so it must stay declared after it. Starting at the current version
  // keeps the loading of the scene out of the list.
  unsigned version_ = cube_.version();
};

// Steps one frame at a time because Sample() can tell only that something changed since its last
// call. A single s.Frames(frames) would merge the whole run into one write.
void RunFrames(Scenario& s, int frames, std::initializer_list<CubeRecorder*> cubes) {
  for (int i = 0; i < frames; ++i) {
    s.Frames(1);
    for (CubeRecorder* c : cubes) c->Sample();
  }
}

// One cycle as the writes show it: frames of each leg and of the pause after it.
struct Cycle {
  int outward = 0;  // from the write exactly at the start to the one exactly at the target
  int back = 0;     // from there to the last write of the return
  int pause = 0;    // frames without a write before the next outward leg
  Vector3 lastOutward;
  Vector3 lastBack;
};

// Cuts the writes into cycles by exact comparison with start and target. For example, start at
// frame 10, target at 35, last return write at 135 and the next start at 186 give outward 25, back
// 100 and pause 186 - 135 - 1 = 50.
std::vector<Cycle> Cycles(const std::vector<Write>& w, const Vector3& start, const Vector3& target) {
  std::vector<Cycle> out;
  for (size_t i = 0; i < w.size(); ++i) {
    // Skips writes that come before the first one at the start.
    if (!(w[i].position == start)) continue;
    size_t t = i + 1;
    while (t < w.size() && !(w[t].position == target)) ++t;
    // If the target was never found, t is w.size() and next lies one beyond it, so the check below
    // ends the search in that case too.
    size_t next = t + 1;
    while (next < w.size() && !(w[next].position == start)) ++next;
    // A cycle counts only once the next one has begun, since its pause is unknown until then; an
    // unfinished last one is dropped.
    if (next >= w.size()) break;
    Cycle c;
    c.outward = w[t].frame - w[i].frame;
    c.back = w[next - 1].frame - w[t].frame;
    c.pause = w[next].frame - w[next - 1].frame - 1;
    // t is at least i + 1, so t - 1 is a valid index; it is the start itself if the target came
    // straight after it.
    c.lastOutward = w[t - 1].position;
    c.lastBack = w[next - 1].position;
    out.push_back(c);
    // The loop's ++i then lands on next, so the write that closes this cycle also opens the
    // following one.
    i = next - 1;
  }
  return out;
}

// The carrier stands at z 5, so a cube that took its target for a world position would never write
// the local (5, 0.5, 0) that the test looks for. Plain leaves targetVector out.
const char* kCubes = R"(
  {"name": "Carrier", "position": [0, 0, 5], "children": [
    {"name": "Cube", "position": [1, 0.5, 0], "components": [{"type": "CubeAddForce", "targetVector": [5, 0.5, 0]}]},
    {"name": "Plain", "position": [2, 1, 2], "components": [{"type": "CubeAddForce"}]} ]})";

TEST(RunnerCube, ShootsOutInHalfASecondSlidesBackInTwoAndPausesNoneOrOne) {
  SceneFile file("cubes", kCubes);
  Scenario s(file.path(), kStep);
  CubeRecorder cube(s, "Carrier/Cube");
  CubeRecorder plain(s, "Carrier/Plain");
  // 20 s of frames. The longest cycle is about 25 + 100 + 50 + 1 = 176 frames, so at least four
  // whole ones fit.
  RunFrames(s, 1000, {&cube, &plain});

  const Vector3 start{1, 0.5f, 0};
  const Vector3 target{5, 0.5f, 0};
  const std::vector<Cycle> cycles = Cycles(cube.writes, start, target);
  ASSERT_GE(cycles.size(), 4u);
  // Collects which pause lengths occurred, in seconds; the run has to show both.
  std::set<int> pauses;
  for (const Cycle& c : cycles) {
    EXPECT_EQ(c.outward, 25) << "0.5 s out, one write a step";
    EXPECT_EQ(c.back, 100) << "2 s back: four times slower";
    // A whole second or none, to within the frame in which the return ended.
    const int seconds = c.pause < 25 ? 0 : 1;
    // A pause of 49 to 51 frames passes as one second and 0 or 1 as none. One of 10 frames counts
    // as none and then fails, being more than a frame off.
    EXPECT_LE(std::abs(c.pause - seconds * 50), 1) << c.pause << " frames";
    pauses.insert(seconds);
    // Each leg's last write stops short of its end; the next leg's first is on it.
    EXPECT_NEAR(c.lastOutward.x, 5 - 4 * 0.04f, 1e-4f);
    // The way is 4 units long, so the return may end at most a hundred-thousandth of it away from
    // the start.
    EXPECT_LT(c.lastBack.x, 1 + 4 * 1e-5f);
    EXPECT_GT(c.lastBack.x, 1.0f) << "the pause is spent just short of the start";
  }
  EXPECT_EQ(pauses, (std::set<int>{0, 1})) << "each pause seen";

  // Without a target it slides between its start and its parent's origin.
  EXPECT_GE(Cycles(plain.writes, {2, 1, 2}, Vector3::Zero()).size(), 4u);
}

TEST(RunnerCube, SwitchedOffAndOnAgainItStartsANewCycleFromItsFirstStart) {
  SceneFile file("cubes", kCubes);
  Scenario s(file.path(), kStep);
  CubeRecorder cube(s, "Carrier/Cube");
  RunFrames(s, 60, {&cube});  // somewhere in its first cycle
  GameObject& carrier = s.Object("Carrier");
  carrier.SetActive(false);
  // Also the index of the first write made after the carrier is switched on again, which is how it
  // is used below.
  const size_t before = cube.writes.size();
  RunFrames(s, 100, {&cube});
  EXPECT_EQ(cube.writes.size(), before) << "switched off, it stands still";

  carrier.SetActive(true);
  RunFrames(s, 52, {&cube});  // the longest pause, and a step
  ASSERT_GT(cube.writes.size(), before) << "it moves again";
  EXPECT_EQ(cube.writes[before].position, (Vector3{1, 0.5f, 0})) << "from the start it had when made";
  // Long enough for two cycles of the longest kind, about 352 frames.
  RunFrames(s, 400, {&cube});
  EXPECT_GE(Cycles(cube.writes, {1, 0.5f, 0}, {5, 0.5f, 0}).size(), 2u);
}


// Two equal pairs, 5 units apart, so that they don't touch each other. Each body hangs with its
// centre 1.1 above its sphere's, and the radii add up to 1, so it falls 0.1 before it lands.
// Elsewhere is a bare object that serves as a parent in the second test.
const char* kLollipops = R"(
  {"name": "Sphere", "position": [0, 1, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.5}, {"type": "SphereChupaChups"}]},
  {"name": "Holder", "children": [
    {"name": "Guy 1 Player", "position": [0, 2.1, 0], "components": [
      {"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.5}]}]},
  {"name": "Other Sphere", "position": [5, 1, 0], "components": [
    {"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.5}, {"type": "SphereChupaChups"}]},
  {"name": "Other Holder", "children": [
    {"name": "Guy 2", "position": [5, 2.1, 0], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.5}]}]},
  {"name": "Elsewhere", "position": [0, 10, 0]})";

TEST(RunnerLollipop, CarriesThePlayerForAHoldThenLetsItGoAtTheRoot) {
  SceneFile file("lollipops", kLollipops);
  Scenario s(file.path(), kStep);
  // Held by reference, since the path through Holder no longer leads to the player once it is
  // caught.
  Transform& player = s.Object("Holder/Guy 1 Player").transform();
  Transform& sphere = s.Object("Sphere").transform();
  ASSERT_TRUE(s.RunUntil(1.0f, [&] { return player.parent() == &sphere; })) << "caught when it lands on the sphere";
  const double caught = Time::time;

  // It moves with the sphere while it is held.
  const float x = player.position().x;
  // Moving the sphere by hand shows that the player follows through the parent link; a player
  // merely resting on it would not be carried 2 units in two frames.
  sphere.SetPosition(sphere.position() + Vector3{2, 0, 0});
  s.Frames(2);
  EXPECT_NEAR(player.position().x, x + 2, 0.05f);

  ASSERT_TRUE(s.RunUntil(1.0f, [&] { return player.parent() == nullptr; }));
  // The release can only be seen at the end of a frame, hence the tolerance of one frame.
  EXPECT_NEAR(Time::time - caught, 0.4, kStep + 1e-4) << "let go 0.4 s after the catch";
  EXPECT_NE(s.scene().Find("Guy 1 Player"), nullptr) << "at the scene root, not back in its holder";
  const float released = player.position().x;
  sphere.SetPosition(sphere.position() + Vector3{2, 0, 0});
  s.Frames(2);
  EXPECT_NEAR(player.position().x, released, 0.05f) << "free of the sphere";

  // This body has had the same fall onto its own sphere in the meantime, so its unchanged parent
  // shows that the contact was ignored.
  EXPECT_EQ(s.Object("Other Holder/Guy 2").transform().parent(), &s.Object("Other Holder").transform())
      << "another body is no player";
}

// Calls the contact handler directly to fix the times: contacts at 0 and 0.2 s make releases due
// at 0.4 and 0.6 s. The checks come just after each, at 0.42 and 0.62 s.
TEST(RunnerLollipop, ASecondContactWithinTheHoldDoesNotPutOffTheFirstRelease) {
  SceneFile file("lollipops", kLollipops);
  Scenario s(file.path(), kStep);
  auto& sphere = s.Get<SphereChupaChups>("Other Sphere");
  Rigidbody& body = s.Get<Rigidbody>("Holder/Guy 1 Player");
  Transform& player = body.transform();
  // Only the two fields that identify the other body are filled in.
  Collision touch;
  touch.rigidbody = &body;
  touch.gameObject = &body.gameObject();

  sphere.OnCollisionEnter(touch);
  s.Seconds(0.2f);
  sphere.OnCollisionEnter(touch);
  EXPECT_EQ(player.parent(), &sphere.transform());
  s.Seconds(0.22f);
  EXPECT_EQ(player.parent(), nullptr) << "0.4 s after the first contact";
  // Gives the player a parent again, because otherwise it would already be without one and the
  // second release would leave nothing to see.
  player.SetParent(&s.Object("Elsewhere").transform());
  s.Seconds(0.2f);
  EXPECT_EQ(player.parent(), nullptr) << "the second release lets go again";
}

// The three animators start disabled, so whatever enables one has to be its pivot. The checks at
// 1.45 s and 1.55 s enclose the moment of the delayed start.
TEST(RunnerPivot, ADelayedPivotStartsItsControllerLaterAndNoOtherDoes) {
  SceneFile file("pivots", R"(
    {"name": "Delayed", "components": [{"type": "Animator", "controller": "anim/spin.json", "enabled": false},
                                       {"type": "PivotChupaChups", "animator": "Delayed", "isDelay": true}]},
    {"name": "Own", "components": [{"type": "Animator", "controller": "anim/spin.json", "enabled": false},
                                   {"type": "PivotChupaChups", "isDelay": true}]},
    {"name": "Still", "components": [{"type": "Animator", "controller": "anim/spin.json", "enabled": false},
                                     {"type": "PivotChupaChups", "animator": "Still"}]})");
  Scenario s(file.path());
  // Looks the animator up again at each call, so every check reads the state of that moment.
  auto enabled = [&](const char* path) { return s.Get<Animator>(path).enabled(); };
  s.Seconds(1.45f);
  EXPECT_FALSE(enabled("Delayed"));
  EXPECT_FALSE(enabled("Own"));
  s.Seconds(0.1f);
  EXPECT_TRUE(enabled("Delayed"));
  EXPECT_TRUE(enabled("Own")) << "an unset controller is the pivot's own";
  s.Seconds(5.0f);
  EXPECT_FALSE(enabled("Still")) << "without isDelay nothing changes it";
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST(RunnerSpinners, TurnAboutTheirOwnUpAxisByTheirAngleEachPhysicsStep) {
  // The two spinner types name their angle field differently, so the field's name is part of the
  // case.
  struct Case {
    const char* type;
    const char* field;
    float degrees;
  };
  const Case cases[] = {{"CenterRay", "speedRotate", 3}, {"CrestRotate", "rotateSpeed", 120},
                        {"CenterRay", "speedRotate", -5}, {"CrestRotate", "rotateSpeed", -2}};
  nlohmann::json objects = nlohmann::json::array();
  for (size_t i = 0; i < std::size(cases); ++i) {
    objects.push_back({{"name", "S" + std::to_string(i)},
                       {"rotation", {{"euler", {90, 30, 0}}}},
                       {"components", {{{"type", cases[i].type}, {cases[i].field, cases[i].degrees}}}}});
  }
  // dump() gives "[{...},{...}]", but SceneFile adds the brackets of the list itself, so the outer
  // pair is cut off.
  const std::string text = objects.dump();
  SceneFile file("spinners", text.substr(1, text.size() - 2));
  Scenario s(file.path());  // frames of 1/60 s: the angle follows the physics steps, not the frames
  s.Seconds(1.0f);
  // The expected angles below rest on exactly 50 steps, so any other count ends the test here.
  ASSERT_EQ(Time::fixedStepCount, 50);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Multiplying on the right turns about the object's own up axis. The 90 degree tilt makes that
    // axis differ from the world's, so a turn about world up would fail. Over 50 steps, 3 degrees
    // make 150, and 120 make 6000, which is the same pose as 240.
    const Quaternion expected = Quaternion::Euler(90, 30, 0) * Quaternion::Euler(0, cases[i].degrees * 50, 0);
    EXPECT_LT(Quaternion::Angle(s.Object("S" + std::to_string(i)).transform().rotation(), expected), 0.05f)
        << cases[i].type << " " << cases[i].degrees;
  }
}

}  // namespace
}  // namespace tumble::test
