// The physics step on several threads: the same world stepped on 1, 2 and 4 threads must give
// every body the same transform and velocities to the bit, while islands merge (ragdolls
// landing on each other) and split (one taken off a heap).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/WorkerPool.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/DynamicsWorld.h"
#include "platform/physics/FixedJoint.h"

#include "EngineHumanoid.h"
#include "PhysicsTest.h"
#include "RawHumanoid.h"
#include "RawWorld.h"

namespace tumble::test {
namespace {

constexpr int kHeaps = 4;
constexpr int kPerHeap = 3;
constexpr int kSettleSteps = 90;  // the heaps have fallen together
constexpr int kSteps = 150;

// Heaps of ragdolls dropped onto one ground, each a little turned so it falls onto the one
// below; every other ragdoll limp, so the heaps slump and tangle. A loose box beside each heap.
// Each ragdoll starts just clear of the head of the one below, so every body starts
// an island of its own and the heaps must fall together; from this height they end up in a
// few tangled islands whichever of Bullet's or the engine's capsule-box contacts is in use.
class Heaps {
 public:
  explicit Heaps(int threads) {
    world_.AddGround(30);
    world_.world().SetThreads(threads);
    for (int h = 0; h < kHeaps; ++h) {
      const btScalar x = btScalar(h) * 3 - 4.5f;
      for (int k = 0; k < kPerHeap; ++k) {
        auto r = std::make_unique<RawHumanoid>(world_.world(), x, 0);
        btTransform drop = btTransform::getIdentity();
        drop.setRotation(btQuaternion(btVector3(0, 1, 0), btScalar(0.7) * btScalar(k)) *
                         btQuaternion(btVector3(1, 0, 0), btScalar(0.3) * btScalar(k)));
        drop.setOrigin(btVector3(x, btScalar(2.05) * btScalar(k), btScalar(0.1) * btScalar(h)));
        btTransform toOrigin = btTransform::getIdentity();
        toOrigin.setOrigin(btVector3(-x, 0, 0));
        r->Teleport(drop * toOrigin);
        if ((h + k) % 2 == 1) r->SetLimpDrives();
        ragdolls_.push_back(std::move(r));
      }
      btTransform beside = btTransform::getIdentity();
      beside.setOrigin(btVector3(x + 1, btScalar(0.6) + btScalar(h), 1));
      boxes_.push_back(world_.AddBody(std::make_unique<btBoxShape>(btVector3(0.2f, 0.2f, 0.2f)), 2, beside));
    }
  }
  ~Heaps() { ragdolls_.clear(); }

  RawWorld& world() { return world_; }

  // The top ragdoll of every heap moved well away: its island splits off.
  void LiftTops() {
    for (int h = 0; h < kHeaps; ++h) {
      btTransform away = btTransform::getIdentity();
      away.setOrigin(btVector3(0, 0, 12));
      ragdolls_[static_cast<size_t>(h * kPerHeap + kPerHeap - 1)]->Teleport(away);
    }
  }

  // Every moving body's transform and velocities, as raw bits, then the dispatcher's list of
  // manifolds (what contact events are read from): each one's bodies and points.
  std::vector<btScalar> State() {
    std::vector<btScalar> out;
    const auto add = [&out](const btRigidBody& b) {
      const btTransform& t = b.getWorldTransform();
      for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c) out.push_back(t.getBasis()[k][c]);
        out.push_back(t.getOrigin()[k]);
        out.push_back(b.getLinearVelocity()[k]);
        out.push_back(b.getAngularVelocity()[k]);
      }
    };
    for (const auto& r : ragdolls_) {
      for (int p = 0; p < kPartCount; ++p) add(r->body(static_cast<Part>(p)));
    }
    for (const btRigidBody* b : boxes_) add(*b);
    btDispatcher& dispatcher = *world_.world().getDispatcher();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(i);
      out.push_back(btScalar(m.getBody0()->getWorldArrayIndex()));
      out.push_back(btScalar(m.getBody1()->getWorldArrayIndex()));
      for (int k = 0; k < m.getNumContacts(); ++k) out.push_back(m.getContactPoint(k).m_appliedImpulse);
    }
    return out;
  }

 private:
  RawWorld world_;
  std::vector<std::unique_ptr<RawHumanoid>> ragdolls_;  // go before the world
  std::vector<btRigidBody*> boxes_;
};

struct Steps {
  std::vector<std::vector<btScalar>> states;  // after every step
  std::vector<int> islands;                   // of every step
};

Steps StepHeaps(int threads) {
  Heaps heaps(threads);
  Steps run;
  for (int step = 0; step < kSteps; ++step) {
    if (step == kSettleSteps) heaps.LiftTops();
    heaps.world().Step();
    run.states.push_back(heaps.State());
    run.islands.push_back(heaps.world().world().islandCount());
  }
  return run;
}

TEST(ParallelStepTest, HeapsStepIdenticallyOnOneTwoAndFourThreads) {
  const Steps one = StepHeaps(1);
  // The islands did merge and split: a heap is one island, a lifted ragdoll its own again.
  const auto fewest = std::min_element(one.islands.begin(), one.islands.begin() + kSettleSteps);
  EXPECT_LT(*fewest, one.islands.front()) << "the heaps fell together";
  EXPECT_LT(*fewest, kHeaps * 2);
  EXPECT_GE(one.islands[kSettleSteps], one.islands[kSettleSteps - 1] + kHeaps) << "the lifted ragdolls split off";

  for (int threads : {2, 4}) {
    const Steps many = StepHeaps(threads);
    ASSERT_EQ(many.islands, one.islands) << threads << " threads";
    for (size_t step = 0; step < one.states.size(); ++step) {
      const std::vector<btScalar>& a = one.states[step];
      const std::vector<btScalar>& b = many.states[step];
      ASSERT_EQ(a.size(), b.size());
      ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(btScalar)), 0)
          << threads << " threads differ from one after step " << step + 1;
    }
  }
}

// Ragdolls as scene data and, made in code, trees that make the write-back leave its threads:
// a kinematic body moved between two dynamic ones, a body under a scaled object, a ragdoll put
// elsewhere by game code and one whose forearm turns non-finite in the step (its hand, the
// rest of its tree, written after it).
class SceneTrees {
 public:
  static constexpr int kHumanoids = 8;
  static constexpr int kTeleportStep = 20;
  static constexpr int kPoisonStep = 30;

  explicit SceneTrees(int threads) {
    Time::Reset();
    ProjectSettings::Current() = ProjectSettings{};
    RegisterPhysicsTypes();
    nlohmann::json objects = nlohmann::json::array({EngineHumanoid::GroundObject(30)});
    for (int i = 0; i < kHumanoids; ++i) objects.push_back(EngineHumanoid::SceneObject(Name(i), i * 2.0f - 7, 0));
    runner_ = std::make_unique<SceneRunner>(SceneLoader(TUMBLE_SOURCE_DIR "/assets")
                                                .LoadText(nlohmann::json{{"objects", objects}}.dump(), "trees.json"));
    scene().System<PhysicsWorld>().SetThreads(threads);
    for (int i = 0; i < kHumanoids; ++i) humanoids_.emplace_back(scene(), Name(i));

    Rigidbody& carrier = Body("Carrier", {0, 3, 4}, nullptr);
    lift_ = &Body("Lift", {0, 4, 4}, &carrier.transform());
    lift_->isKinematic = true;
    Body("Rider", {0, 5, 4}, &lift_->transform()).useGravity = false;
    GameObject& scaled = scene().CreateGameObject("Scaled");
    scaled.transform().SetPosition({4, 3, 4});
    scaled.transform().SetLocalScale({2, 2, 2});
    Body("Below", {4, 3, 4}, &scaled.transform());
  }

  Scene& scene() { return runner_->scene(); }
  EngineHumanoid& humanoid(int i) { return humanoids_[static_cast<size_t>(i)]; }
  Rigidbody& lift() { return *lift_; }

  void Step(int step) {
    if (step == kTeleportStep) humanoids_[2].player().transform().SetPosition({-3, 1, 6});
    // A spin too fast for the gyroscopic term's arithmetic.
    if (step == kPoisonStep) humanoids_[5].body(Part::LowerRightArm).SetAngularVelocity({1e30f, 1e30f, 0});
    lift_->MovePosition(lift_->position() + Vector3{0.01f, 0, 0});
    runner_->FixedStep();
  }

  // Every object's local pose, as raw bits, and its version.
  std::vector<uint32_t> State() {
    std::vector<uint32_t> out;
    const auto bits = [&out](float f) {
      uint32_t u;
      std::memcpy(&u, &f, sizeof u);
      out.push_back(u);
    };
    for (const GameObject* object : scene().AllObjects()) {
      const Transform& t = object->transform();
      const Vector3 p = t.localPosition();
      const Quaternion r = t.localRotation();
      for (float f : {p.x, p.y, p.z, r.x, r.y, r.z, r.w}) bits(f);
      out.push_back(t.version());
    }
    return out;
  }

  Rigidbody& Body(const std::string& name, const Vector3& position, Transform* parent) {
    GameObject& o = scene().CreateGameObject(name, parent);
    o.transform().SetPosition(position);
    o.AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
    return *o.AddComponent<Rigidbody>();
  }

 private:
  static std::string Name(int i) { return "Humanoid" + std::to_string(i); }

  std::unique_ptr<SceneRunner> runner_;
  std::vector<EngineHumanoid> humanoids_;
  Rigidbody* lift_ = nullptr;
};

// The log says which bodies turned non-finite, in the order the plain loop meets them.
std::vector<std::string> LoggedErrors() {
  std::vector<std::string> out;
  for (const Debug::Entry& e : Debug::Captured()) out.push_back(e.text);
  return out;
}

TEST(ParallelStepTest, SceneTreesWriteBackIdenticallyOnOneAndFourThreads) {
  constexpr int kSteps = 40;
  std::vector<std::vector<uint32_t>> one;
  std::vector<std::string> oneLog;
  {
    Debug::ClearCapture();
    SceneTrees trees(1);
    for (int step = 0; step < kSteps; ++step) {
      trees.Step(step);
      one.push_back(trees.State());
    }
    EXPECT_EQ(trees.scene().System<PhysicsWorld>().writeBackItems(), 0);
    EXPECT_TRUE(Debug::Contains("LowerRightArm': it turned non-finite in the physics step"));
    oneLog = LoggedErrors();
  }
  Debug::ClearCapture();
  SceneTrees trees(4);
  for (int step = 0; step < kSteps; ++step) {
    trees.Step(step);
    ASSERT_GE(trees.scene().System<PhysicsWorld>().writeBackItems(), 2);
    const std::vector<uint32_t> state = trees.State();
    ASSERT_EQ(state, one[static_cast<size_t>(step)]) << "4 threads differ from one after step " << step + 1;
  }
  EXPECT_EQ(LoggedErrors(), oneLog);
}

// The trees edited by game code between steps, in ways the preparation of the colliders, bodies
// and joints leaves to one thread, most twice in one step, in trees far apart: tunables (the
// lift's, above a kinematic seat it carries, so the seat reads what its carrier prepares;
// masses; bodies made kinematic and back, which leave the Bullet world and come back; a
// ragdoll's drag at its root), colliders edited, one moved against its body, a body put
// elsewhere, joints given another body, joints listed for the break check and one added that
// breaks, bodies given non-finite moves (their lines in the log in the plain loop's order); and
// on the threads, drive targets and strengths rewritten at every step.
class EditedTrees : public SceneTrees {
 public:
  explicit EditedTrees(int threads) : SceneTrees(threads) {
    seat_ = &Body("Seat", {0, 4.3f, 4}, &lift().transform());
    seat_->isKinematic = true;
    humanoid(0).joint(Part::Head).breakForce = 1e6f;
    humanoid(7).joint(Part::Head).breakForce = 1e6f;
    GameObject& hat = scene().CreateGameObject("Hat", &humanoid(3).body(Part::Head).transform());
    hat.transform().SetLocalPosition({0, 0.15f, 0});
    hat.AddComponent<SphereCollider>()->radius = 0.05f;
    hat_ = &hat.transform();
  }

  void Step(int step) {
    ConfigurableJoint& arm = humanoid(4).joint(Part::LowerRightArm);
    arm.targetRotation = Quaternion::Euler(static_cast<float>(step) * 4, 0, 0);
    arm.angularYZDrive.positionSpring = static_cast<float>(100 + step % 7 * 50);
    humanoid(4).joint(Part::UpperLeftLeg).angularXDrive.positionDamper = static_cast<float>(step % 3);
    switch (step) {
      case 5:
        humanoid(1).body(Part::Body).mass *= 2;
        humanoid(6).body(Part::UpperLeftLeg).mass = 0;  // logged and taken as the least mass
        break;
      case 6:
        humanoid(6).body(Part::Root).drag = 0.5f;
        break;
      case 8:
        humanoid(3).body(Part::Head).isKinematic = true;
        humanoid(7).body(Part::Head).isKinematic = true;
        break;
      case 10:
        humanoid(0).body(Part::RightFoot).GetComponent<Collider>()->friction = 0.9f;
        humanoid(7).body(Part::RightFoot).GetComponent<Collider>()->friction = 0.9f;
        break;
      case 11:
        lift().drag = 0.2f;
        break;
      case 12:
        humanoid(0).body(Part::LowerLeftLeg).transform().SetPosition({-6.5f, 0.4f, 0.3f});
        break;
      case 14: {
        auto* grab = humanoid(0).body(Part::LowerRightArm).gameObject().AddComponent<FixedJoint>();
        grab->connectedBody = &humanoid(1).body(Part::LowerLeftArm);
        grab->breakForce = 40.0f;
        break;
      }
      case 16:
        humanoid(3).body(Part::Head).isKinematic = false;
        humanoid(7).body(Part::Head).isKinematic = false;
        break;
      case 18:
        humanoid(2).joint(Part::Head).connectedBody = &humanoid(2).body(Part::Root);
        humanoid(7).joint(Part::LeftFoot).connectedBody = &humanoid(7).body(Part::Root);
        break;
      case 24:
        hat_->SetLocalPosition({0, 0.3f, 0});  // moved against its body: logged before the bodies' lines
        humanoid(6).body(Part::Head).AddForce({std::nanf(""), 0, 0});
        humanoid(1).body(Part::LowerLeftArm).MovePosition({0, std::nanf(""), 0});
        break;
      default:
        break;
    }
    SceneTrees::Step(step);
  }

  bool Grabbed() { return humanoid(0).body(Part::LowerRightArm).GetComponent<FixedJoint>() != nullptr; }

 private:
  Rigidbody* seat_ = nullptr;
  Transform* hat_ = nullptr;
};

TEST(ParallelStepTest, EditedTreesStepIdenticallyOnOneAndFourThreads) {
  constexpr int kSteps = 40;
  std::vector<std::vector<uint32_t>> one;
  std::vector<std::string> oneLog;
  {
    Debug::ClearCapture();
    EditedTrees trees(1);
    bool grabbed = false;
    for (int step = 0; step < kSteps; ++step) {
      trees.Step(step);
      grabbed = grabbed || trees.Grabbed();
      one.push_back(trees.State());
    }
    EXPECT_TRUE(grabbed);
    EXPECT_FALSE(trees.Grabbed()) << "the added joint broke";
    EXPECT_EQ(trees.scene().System<PhysicsWorld>().prepareBodyItems(), 0);
    EXPECT_EQ(trees.scene().System<PhysicsWorld>().prepareJointItems(), 0);
    EXPECT_EQ(trees.scene().System<PhysicsWorld>().colliderCheckItems(), 0);
    EXPECT_TRUE(Debug::Contains("LowerLeftArm': MovePosition or MoveRotation was given a non-finite pose"));
    EXPECT_TRUE(Debug::Contains("Head': it was given a non-finite velocity or force"));
    EXPECT_TRUE(Debug::Contains("UpperLeftLeg': mass must be a positive number"));
    EXPECT_TRUE(Debug::Contains("Hat' moved against its body"));
    oneLog = LoggedErrors();
  }
  Debug::ClearCapture();
  EditedTrees trees(4);
  for (int step = 0; step < kSteps; ++step) {
    trees.Step(step);
    ASSERT_GE(trees.scene().System<PhysicsWorld>().prepareBodyItems(), 2);
    ASSERT_GE(trees.scene().System<PhysicsWorld>().prepareJointItems(), 2);
    ASSERT_GE(trees.scene().System<PhysicsWorld>().colliderCheckItems(), 2);
    const std::vector<uint32_t> state = trees.State();
    ASSERT_EQ(state, one[static_cast<size_t>(step)]) << "4 threads differ from one after step " << step + 1;
  }
  EXPECT_EQ(LoggedErrors(), oneLog);
}

// Ragdolls standing apart, made one after another: the passes over bodies, joints and
// colliders around the step take an item per group of islands, so that each item's bodies are
// the ones the same thread steps.
TEST(ParallelStepTest, ComponentPassesTakeAGroupOfIslandsAnItem) {
  constexpr int kHumanoids = 32;
  Time::Reset();
  ProjectSettings::Current() = ProjectSettings{};
  RegisterPhysicsTypes();
  nlohmann::json objects = nlohmann::json::array({EngineHumanoid::GroundObject(80)});
  for (int i = 0; i < kHumanoids; ++i) {
    objects.push_back(EngineHumanoid::SceneObject("Humanoid" + std::to_string(i), i * 2.0f - 31, 0));
  }
  SceneRunner runner(
      SceneLoader(TUMBLE_SOURCE_DIR "/assets").LoadText(nlohmann::json{{"objects", objects}}.dump(), "apart.json"));
  PhysicsWorld& physics = runner.scene().System<PhysicsWorld>();
  physics.SetThreads(4);
  for (int step = 0; step < 3; ++step) runner.FixedStep();
  const auto& world = static_cast<const DynamicsWorld&>(physics.bulletWorld());
  // 32 islands on 4 threads: groups of 4 ragdolls, two groups a thread.
  ASSERT_EQ(world.islandCount(), kHumanoids);
  EXPECT_EQ(world.bodiesPerGroup(), 4 * kPartCount);
  EXPECT_EQ(physics.prepareBodyItems(), kHumanoids / 4);
  EXPECT_EQ(physics.writeBackItems(), kHumanoids / 4);
  EXPECT_EQ(physics.prepareJointItems(), kHumanoids / 4);
  EXPECT_GE(physics.colliderCheckItems(), kHumanoids / 4);
}

// A scene's physics takes its threads from the project: 0 leaves the count to the machine.
TEST(ParallelStepTest, SceneWorldsTakeTheProjectsThreadCount) {
  ProjectSettings::Current() = ProjectSettings{};
  EXPECT_EQ(Scene("default").System<PhysicsWorld>().threads(), WorkerPool::DefaultThreads());
  ProjectSettings::Current().physicsThreads = 3;
  EXPECT_EQ(Scene("three").System<PhysicsWorld>().threads(), 3);
  ProjectSettings::Current() = ProjectSettings{};
}

}  // namespace
}  // namespace tumble::test
