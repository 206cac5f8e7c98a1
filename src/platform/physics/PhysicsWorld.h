#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/SceneSystem.h"
#include "platform/core/Vector3.h"
#include "platform/physics/ObjectStore.h"
#include "platform/physics/PhysicsStepping.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/ShapeStore.h"

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionShape;
class btDiscreteDynamicsWorld;
class btRigidBody;

namespace tumble {

class Collider;
class CollisionDispatcher;
class ContactTracker;
class GameObject;
class DriveConstraint;
class DynamicsWorld;
class ImpulseSolver;
class Joint;
class LayerCollisionFilter;
class Rigidbody;
class Scene;

// A scene's physics (scene.System<PhysicsWorld>()): one Bullet world, stepped once per
// engine step. Bodies, colliders and joints register when they are enabled and are built
// at the next step (or when first needed, such as by a ray cast). Each step:
//   before — builds what is new, applies edited fields, teleports bodies whose transforms
//            someone else wrote, moves kinematic bodies, applies forces (runs of colliders,
//            the trees of bodies, runs of joints, side by side on the step's threads:
//            CheckColliders, PrepareBodies, PrepareJoints);
//   step   — exactly one step of the fixed length: DynamicsWorld::Step, whose stages are
//            listed there;
//   after  — writes poses back to the transforms (parents first; the trees of bodies side by
//            side on the step's threads: WriteBackBodies), breaks overloaded joints,
//            collects contacts; AfterSimulate then sends the contact and trigger events.
// Nothing calls game code from inside Bullet, and nothing changes the Bullet world while
// it steps.
class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void Simulate(float fixedDelta) override;
  void AfterSimulate() override;
  // Bodies below the object may have another body above them now, and colliders below it
  // another body to belong to.
  void OnParentChanged(GameObject& object) override;

  // The nearest non-trigger collider on a layer in layerMask along the ray, within
  // maxDistance (capped at kMaxRayLength). Rays never hit triggers; a ray that starts
  // inside a collider does not hit that collider.
  bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask, RaycastHit* hit);
  static constexpr float kMaxRayLength = 100000.0f;
  // The world that Physics queries go to: the newest scene's, as Camera::main picks its
  // camera (while a scene loads, its components ray-cast into their own world, not the one
  // of the scene they replace, which runs on if the load fails).
  static PhysicsWorld* Newest();

  Vector3 gravity() const;
  void SetGravity(const Vector3& g);
  // The engine's own stepping unless told otherwise (a benchmark compares Bullet's).
  void SetStepping(PhysicsStepping stepping);
  // The threads a step runs on, the calling one included (DynamicsWorld::SetThreads); the
  // project's physicsThreads to begin with.
  void SetThreads(int threads);
  int threads() const;
  Scene& scene() const { return scene_; }
  // For tests and tools that look at the Bullet world itself.
  btDiscreteDynamicsWorld& bulletWorld();
  ObjectStore<btRigidBody>& bodyStore() { return bodyStore_; }
  ObjectStore<DriveConstraint>& constraintStore() { return constraintStore_; }
  ShapeStore& shapeStore() { return shapeStore_; }
  // The work items the last step's write-back of the poses was shared out in; 0 when it ran
  // as one loop.
  int writeBackItems() const { return writeBackItems_; }
  // Likewise for the last step's checks of the colliders and preparation of the bodies and of
  // the joints.
  int colliderCheckItems() const { return colliderCheckItems_; }
  int prepareBodyItems() const { return prepareBodyItems_; }
  int prepareJointItems() const { return prepareJointItems_; }

  // Builds what registered since the last step.
  void BuildPending();

 private:
  friend class Rigidbody;
  friend class Collider;
  friend class Joint;

  DynamicsWorld& dynamicsWorld() { return *world_; }
  void Add(Rigidbody& body);
  void Remove(Rigidbody& body);
  void Add(Collider& collider);
  void Remove(Collider& collider);
  void Add(Joint& joint);
  void Remove(Joint& joint);
  void QueueBuild(Collider& collider);
  void QueueBuild(Rigidbody& body);
  void QueueBuild(Joint& joint);
  // Colliders below a body that may move to or from it.
  void RequeueCollidersBelow(Rigidbody& body);
  void ReleaseJointsOf(Rigidbody& body);
  void BuildPendingJoints();
  // Each collider edited since it was built queued to be built again, and each below its body
  // checked for a move against it: runs of colliders side by side on the workers where there
  // are enough, the queueing and the checks that may log after them on one thread in the order
  // of colliders_.
  void CheckColliders();
  void CheckColliderRun(int item);
  // Whether a collider needs Check: edited, or below its body with a transform between them
  // written.
  static bool ToCheck(const Collider& collider);
  void Check(Collider& collider);
  void CheckJointBreaks();
  void SortBodies();
  void PlaceAfterParents(Rigidbody& body);
  // After a sort: the bodies by hierarchy tree (all below one topmost body), the trees shared
  // out into work items for PrepareBodies and WriteBackBodies.
  void GroupTrees();
  // The bodies an item should have at the least now (kBodiesPerItem, or a group's), and the
  // trees cut into items of that many.
  uint32_t ItemBodies() const;
  void CutItems();
  // The runs a pass over `count` things that go with the bodies (colliders, joints) takes on
  // the workers, 0 for the plain loop; and in `perItem` how many a run has: with items of a
  // group's bodies, about as many as go with an item's bodies, in the order the bodies were
  // made; else `fallback`.
  size_t Runs(size_t count, size_t fallback, size_t& perItem) const;
  // Whether the passes over the bodies go to the workers, a few trees to an item.
  bool TreesApart();
  // Every body's PrepareStep, each tree's bodies in the order of bodies_ by one thread, the
  // trees side by side on the step's workers where there are enough of them; from a body with
  // edited tunables (which may take it out of the Bullet world and back, or log) its tree is
  // left to one thread afterwards, in the order of bodies_, and so are the lines owed the log.
  void PrepareBodies(float h);
  // Every body's WriteBack, the same way; what touches the Bullet world or the log is left to
  // one thread afterwards, in the order of bodies_.
  void WriteBackBodies();
  // alone(body) for each body of an item's trees, each tree in the order of bodies_, until it
  // says no: from there the tree is left to the serial pass (deferredFrom_).
  template <class Alone>
  void RunTrees(int item, Alone alone);
  // What RunTrees left, as indices into bodies_ in their order, into deferred_.
  void GatherDeferred();
  // Every built joint's PrepareStep, runs of joints side by side on the workers where there
  // are enough; remaking a joint and listing it for the break check follow on one thread in
  // the order of joints_.
  void PrepareJoints();
  void PrepareJointRun(int item);
  template <class Fn>
  void ForEachBody(Fn fn);
  // Keeps a shape alive until the bodies that may still use it are rebuilt.
  void Retire(ShapeStore::Handle shape);

  Scene& scene_;
  ObjectStore<btRigidBody> bodyStore_;  // before the Bullet world, so it goes after it
  ObjectStore<DriveConstraint> constraintStore_;
  ShapeStore shapeStore_;
  std::unique_ptr<btCollisionConfiguration> configuration_;
  std::unique_ptr<CollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<ImpulseSolver> solver_;
  std::unique_ptr<DynamicsWorld> world_;
  std::unique_ptr<LayerCollisionFilter> filter_;
  std::unique_ptr<ContactTracker> contacts_;

  std::vector<Rigidbody*> bodies_;  // parents before children once sorted
  std::vector<Rigidbody*> sortedBodies_;  // SortBodies builds the new order here
  std::vector<Collider*> colliders_;
  std::vector<Collider*> freeColliders_;  // static colliders and triggers: they have their own collision objects
  std::vector<Joint*> joints_;
  std::vector<Collider*> pendingColliders_;
  std::vector<Rigidbody*> pendingBodies_;
  std::vector<Joint*> pendingJoints_;
  std::vector<Joint*> waitingJoints_;
  std::vector<Joint*> breakable_;  // joints with a finite threshold, gathered each step
  std::vector<Joint*> broken_;
  std::vector<ShapeStore::Handle> retired_;
  bool bodiesUnsorted_ = false;
  // By GroupTrees: indices into bodies_ by tree; where each tree's run in it ends; where each
  // work item's trees end. No items when the trees are not to be written apart.
  std::vector<uint32_t> treeOrder_;
  std::vector<uint32_t> treeEnds_;
  std::vector<uint32_t> itemEnds_;
  uint32_t itemBodies_ = 0;  // the least bodies an item of itemEnds_ was cut to
  size_t collidersPerItem_ = 0;
  size_t jointsPerItem_ = 0;
  // Each step, by tree: where in its run the write-back was left to the serial pass (the
  // tree's end if nowhere); and what that pass writes, as indices into bodies_.
  std::vector<uint32_t> deferredFrom_;
  std::vector<uint32_t> deferred_;
  std::atomic<bool> logsOwed_{false};  // a body prepared alone owes the log a line
  int writeBackItems_ = 0;
  int colliderCheckItems_ = 0;
  int prepareBodyItems_ = 0;
  int prepareJointItems_ = 0;
  // By PrepareJoints' items, in the order of joints_: the joints to be made again, and those
  // listed for the break check.
  struct JointsLeft {
    std::vector<Joint*> remade;
    std::vector<Joint*> breakable;
  };
  std::vector<JointsLeft> jointsLeft_;
  // By CheckColliders' items, in the order of colliders_: those to queue or check on one thread.
  std::vector<std::vector<Collider*>> collidersLeft_;
};

}  // namespace tumble
