/*
 * Solves up to kLanes islands side by side with Bullet's sequential impulse arithmetic, each
 * island in its own lane of four-wide rows. SolveIslands drives the phases in a fixed order:
 * bodies get solver slots, rows are counted and laid out in blocks, joints and contacts are
 * converted into those blocks, the solver iterates, and the results go back to the bodies,
 * constraints and manifold points. Slot 0 stands for whatever the solver does not move. Between
 * ConvertBodies and WriteBack a moving body's companion id is its slot, and its velocity changes
 * gather in velocities_ while the body itself stays as it was.
 */
#include "platform/physics/ImpulseSolver.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <tuple>
#include <typeinfo>
#include <utility>

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btTransformUtil.h>

#include "platform/physics/BodyIntegration.h"
#include "platform/physics/DriveConstraint.h"
#include "platform/physics/Float4.h"

namespace tumble {

namespace {

// The stride getInfo2 steps by from row to row, counted in floats: four axes of four floats and
// then rhs, cfm, lower and upper make 20. ReadJoint asserts that ScratchRow has this size.
constexpr int kScratchRowFloats = 20;

// Decides who owns a solver slot: an object that is static or kinematic is read by the rows but
// gets no velocity from the solver.
bool IsMoving(const btCollisionObject& object) { return !object.isStaticOrKinematicObject(); }

// Lane columns are indexed axis first and lane second, so one body's vector lies spread over three
// arrays.
btVector3 Column(const float (&v)[3][4], int lane) { return btVector3(v[0][lane], v[1][lane], v[2][lane]); }

// Writes one lane and leaves the other three as they are, which lets lanes be filled one after
// another. The vector's fourth float is dropped.
void Put(float (&to)[3][4], int lane, const btVector3& v) {
  to[0][lane] = v.x();
  to[1][lane] = v.y();
  to[2][lane] = v.z();
}

// btSequentialImpulseConstraintSolver::applyAnisotropicFriction.
void ApplyAnisotropicFriction(const btCollisionObject* object, btVector3& direction, int mode) {
  if (object != nullptr && object->hasAnisotropicFriction(mode)) {
    // A vector times a matrix in Bullet multiplies by the transpose, which for a rotation turns
    // the world direction into the object's own axes. The basis turns it back after scaling, and
    // the result is not normalised again.
    btVector3 local = direction * object->getWorldTransform().getBasis();
    local *= object->getAnisotropicFriction();
    direction = object->getWorldTransform().getBasis() * local;
  }
}

// btSolverBody::getVelocityInLocalPointNoDelta.
template <class State>
btVector3 VelocityNoDelta(const State& s, const btVector3& relPos) {
  // The fixed body's state has no body behind it and counts as standing still.
  if (s.body == nullptr) return btVector3(0, 0, 0);
  // Takes in this step's external impulses but not the changes in velocities_, so a warm start
  // already applied for an earlier point does not alter what a later point reads here.
  return s.linearVelocity + s.externalForceImpulse + (s.angularVelocity + s.externalTorqueImpulse).cross(relPos);
}

// btMatrix3x3 times btVector3: each row's dot with the vector.
LaneVector Times(const float (&m)[3][3][4], const LaneVector& v) {
  // The matrix is stored as m[row][column][lane], so each m[r] loads as one row vector in every
  // lane.
  return {LaneVector::Load(m[0]).Dot(v), LaneVector::Load(m[1]).Dot(v), LaneVector::Load(m[2]).Dot(v)};
}

}  // namespace

ImpulseSolver::ImpulseSolver() = default;
ImpulseSolver::~ImpulseSolver() = default;

// True when none of the three modes below is set; other mode bits are not looked at. SolveIslands
// asserts this, so a caller has to ask before handing islands over.
bool ImpulseSolver::Handles(const btContactSolverInfo& info) {
  constexpr int kOthers =
      SOLVER_RANDMIZE_ORDER | SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
  return (info.m_solverMode & kOthers) == 0;
}

// Bullet's own entry point, served as a single island in lane 0. With only one lane in use, joints
// go through the paths that put several rows or constraints of one lane side by side.
btScalar ImpulseSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                   int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                   const btContactSolverInfo& info, btIDebugDraw*, btDispatcher*) {
  groupBodies_.clear();
  for (int i = 0; i < numBodies; ++i) {
    // Static, kinematic and non-rigid objects are left out because they get no slot. The rows
    // still reach them through the bodies of their constraints and manifolds.
    if (btRigidBody* b = btRigidBody::upcast(bodies[i]); b != nullptr && IsMoving(*b)) groupBodies_.push_back(b);
  }
  Island island;
  // The island only points at groupBodies_, which must not change until SolveIslands returns.
  island.bodies = groupBodies_.data();
  island.bodyCount = static_cast<int>(groupBodies_.size());
  island.constraints = constraints;
  island.constraintCount = numConstraints;
  island.manifolds = manifolds;
  island.manifoldCount = numManifolds;
  SolveIslands(&island, 1, info);
  return 0;
}

// Each phase uses what the ones before it left. Counting contacts needs the slots from
// ConvertBodies, the layout needs the counts of every lane in use, and the conversions write into
// the blocks laid out.
void ImpulseSolver::SolveIslands(const Island* islands, int count, const btContactSolverInfo& info) {
  assert(count > 0 && count <= kLanes);
  assert(Handles(info));
  Start(islands, count, info);
  for (int lane = 0; lane < laneCount_; ++lane) {
    ConvertBodies(lane);
    CountJointRows(lane);
    CountContactPoints(lane);
  }
  // Runs once, after the loop, because a block range is as long as the longest lane needs. Laying
  // out lane by lane would move ranges already given out.
  LayOutBlocks();
  ConvertJoints();
  ConvertContacts();
  // Marking has to follow conversion, since it clears the lanes no conversion wrote, and precede
  // FindJointRuns, which groups blocks by the uniform flag set here.
  MarkBlocks(joints_, jointLinear_, jointInfo_);
  FindJointRuns();
  MarkBlocks(contacts_, contactLinear_, contactInfo_);
  MarkBlocks(frictions_, frictionLinear_, frictionInfo_);
  SolvePenetrations();
  Iterate();
  WriteBack();
}

void ImpulseSolver::Start(const Island* islands, int count, const btContactSolverInfo& info) {
  // Only the address is kept, so the caller's info has to stay alive and unchanged for the whole
  // solve.
  info_ = &info;
  // Keeps the lane count within 1 to kLanes where asserts are compiled out as well.
  laneCount_ = std::clamp(count, 1, kLanes);
  // Starts true and is turned off by the first body with a factor other than one.
  unitFactors_ = true;
  // Every lane shares the same slot arrays, so they are sized for the largest island plus slot 0.
  // Islands of 3 and 11 bodies give 12 slots.
  size_t slots = 1;
  for (int lane = 0; lane < laneCount_; ++lane) {
    lanes_[lane].island = islands[lane];
    lanes_[lane].maxIterations = 0;
    lanes_[lane].active = true;
    slots = std::max(slots, static_cast<size_t>(islands[lane].bodyCount) + 1);
  }
  for (int lane = laneCount_; lane < kLanes; ++lane) {
    // Unused lanes drop the island and counts of an earlier solve, so nothing from it can be taken
    // for a row of this one.
    lanes_[lane] = Lane();
    lanes_[lane].active = false;
  }
  // Velocity changes and position pushes start at zero. Factors do too, so a slot that holds no
  // body in some lane has zero factors there.
  velocities_.assign(slots, Velocities{});
  pushTurn_.assign(slots, Velocities{});
  factors_.assign(slots, Velocities{});
  // Grows only, and old columns keep their numbers. ConvertBodies rewrites the columns of the
  // bodies it is given, and the rest must not be relied on.
  if (bodyColumns_.size() < slots) bodyColumns_.resize(slots);
}

// btSequentialImpulseConstraintSolver::convertBodies and initSolverBody. A body's solver slot
// is kept in its companion id while the island is solved, as Bullet keeps its solver body's.
void ImpulseSolver::ConvertBodies(int lane) {
  Lane& l = lanes_[lane];
  const btScalar h = info_->m_timeStep;
  // One more than the bodies, as body i goes into slot i + 1 and slot 0 is the fixed body.
  l.bodies.resize(static_cast<size_t>(l.island.bodyCount) + 1);
  l.bodies[0] = BodyState();
  for (int i = 0; i < l.island.bodyCount; ++i) {
    btRigidBody* rb = l.island.bodies[i];
    assert(IsMoving(*rb));
    // From here on SlotOf and StateOf find this body by its id. WriteBack sets the id to -1 again,
    // so the slot means nothing outside a solve.
    rb->setCompanionId(i + 1);
    BodyState& s = l.bodies[static_cast<size_t>(i) + 1];
    ReadBody(*rb, h, s);
    // A body with no inverse mass takes no gyroscopic impulse.
    if (rb->getInvMass() != 0) {
      const int flags = rb->getFlags();
      if (flags & BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT) {
        const btVector3 gyro = rb->computeGyroscopicForceExplicit(info_->m_maxGyroscopicForce);
        // The explicit form is a torque, so it still has to go through the inverse inertia and the
        // time step. The two implicit forms below are already changes of angular velocity and are
        // added as they are.
        s.externalTorqueImpulse -= gyro * rb->getInvInertiaTensorWorld() * h;
      }
      if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD) {
        s.externalTorqueImpulse += rb->computeGyroscopicImpulseImplicit_World(h);
      }
      if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) {
        s.externalTorqueImpulse += GyroscopicImpulseImplicitBody(*rb, h);
      }
    }
    // Comes after the gyroscopic terms, because the column includes the finished external torque
    // impulse. ConvertDrives reads these columns instead of the body when the lanes agree on a
    // slot.
    PutBody(bodyColumns_[static_cast<size_t>(i) + 1], lane, *rb, s);
    Put(factors_[static_cast<size_t>(i) + 1].linear, lane, s.linearFactor);
    Put(factors_[static_cast<size_t>(i) + 1].angular, lane, s.angularFactor);
    const btVector3 one(1, 1, 1);
    // One body with a locked or scaled axis, in any lane, turns this off for the whole group.
    unitFactors_ = unitFactors_ && s.linearFactor == one && s.angularFactor == one;
  }
}

// Static and kinematic objects share slot 0, whatever their companion id says. For a moving object
// the id is a slot only after ConvertBodies has run for its lane.
int ImpulseSolver::SlotOf(const btCollisionObject& object) const {
  return IsMoving(object) ? object.getCompanionId() : 0;
}

// What Bullet's getOrInitSolverBody makes of a body: the island's own, a kinematic body's
// (read only here, into kinematic), or the fixed body for anything static.
inline const ImpulseSolver::BodyState& ImpulseSolver::StateOf(int lane, const btCollisionObject& object,
                                                              BodyState& kinematic) const {
  if (IsMoving(object)) {
    const Lane& l = lanes_[lane];
    const int slot = object.getCompanionId();
    // Catches a body that belongs to no island of this lane: its id would name another body's
    // slot, or none.
    assert(slot > 0 && slot < static_cast<int>(l.bodies.size()) && l.bodies[static_cast<size_t>(slot)].body == &object);
    return l.bodies[static_cast<size_t>(slot)];
  }
  // The result may refer to the caller's kinematic buffer, so the two bodies of a pair need
  // separate buffers. Callers pass kinematic_[lane][0] and kinematic_[lane][1].
  return StillStateOf(object, kinematic);
}

const ImpulseSolver::BodyState& ImpulseSolver::StillStateOf(const btCollisionObject& object,
                                                            BodyState& kinematic) const {
  // One shared, constant state serves every static object in every lane.
  static const BodyState kFixed;
  const btRigidBody* rb = btRigidBody::upcast(&object);
  // A kinematic body is read in full because its velocity carries what touches it along. Anything
  // else that does not move needs no numbers of its own.
  if (rb == nullptr || !rb->isKinematicObject()) return kFixed;
  ReadBody(*rb, info_->m_timeStep, kinematic);
  return kinematic;
}

// Whether contacts push the body: what getOrInitSolverBody's inverse mass says, without the
// rest of its state.
bool ImpulseSolver::Responds(int lane, const btCollisionObject& object) const {
  if (IsMoving(object)) {
    const Lane& l = lanes_[lane];
    // This inverse mass has the linear factor multiplied in, so a body locked on all three axes
    // counts as not responding even if it could still turn.
    return !l.bodies[static_cast<size_t>(object.getCompanionId())].invMass.fuzzyZero();
  }
  const btRigidBody* rb = btRigidBody::upcast(&object);
  if (rb == nullptr || !rb->isKinematicObject()) return false;
  // The same product ReadBody forms, so a kinematic body gets the answer its full state would
  // give.
  const btVector3 invMass = btVector3(rb->getInvMass(), rb->getInvMass(), rb->getInvMass()) * rb->getLinearFactor();
  return !invMass.fuzzyZero();
}

// What btSequentialImpulseConstraintSolver::initSolverBody reads of a body, before gyroscopic
// forces, written in place (every field).
void ImpulseSolver::ReadBody(const btRigidBody& rb, btScalar h, BodyState& s) {
  // The const is cast away because WriteBack sets velocities and transforms through this pointer,
  // which it does only for an island's own bodies.
  s.body = const_cast<btRigidBody*>(&rb);
  s.worldTransform = rb.getWorldTransform();
  // Per axis, so a locked axis has zero inverse mass and takes no push.
  s.invMass = btVector3(rb.getInvMass(), rb.getInvMass(), rb.getInvMass()) * rb.getLinearFactor();
  s.angularFactor = rb.getAngularFactor();
  s.linearFactor = rb.getLinearFactor();
  s.linearVelocity = rb.getLinearVelocity();
  s.angularVelocity = rb.getAngularVelocity();
  // The velocity change the force makes over the step. A force of 10 on an inverse mass of 0.5 for
  // 0.02 s gives 0.1.
  s.externalForceImpulse = rb.getTotalForce() * rb.getInvMass() * h;
  s.externalTorqueImpulse = rb.getTotalTorque() * rb.getInvInertiaTensorWorld() * h;
}

// The first two passes of btSequentialImpulseConstraintSolver::convertJoints.
void ImpulseSolver::CountJointRows(int lane) {
  Lane& l = lanes_[lane];
  const int n = l.island.constraintCount;
  for (int i = 0; i < n; ++i) {
    btTypedConstraint* c = l.island.constraints[i];
    // Every constraint is prepared in a pass of its own before the first is asked for its row
    // count. Disabled ones are included.
    c->buildJacobian();
    // A constraint that ends up with no rows keeps this zero, as WriteBack sets the impulse only
    // from rows.
    c->internalSetAppliedImpulse(0);
  }
  l.rowCounts.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    btTypedConstraint* c = l.island.constraints[i];
    // WriteBack adds each row's share to the feedback, so without this reset the forces would pile
    // up from step to step.
    if (btJointFeedback* fb = c->getJointFeedback()) {
      fb->m_appliedForceBodyA.setZero();
      fb->m_appliedTorqueBodyA.setZero();
      fb->m_appliedForceBodyB.setZero();
      fb->m_appliedTorqueBodyB.setZero();
    }
    btTypedConstraint::btConstraintInfo1 info1;
    // A disabled constraint has zero rows but keeps its place in the list, so that constraint
    // indices still agree between rowCounts, the block starts and the island.
    if (c->isEnabled()) {
      c->getInfo1(&info1);
    } else {
      info1.m_numConstraintRows = 0;
      info1.nub = 0;
    }
    l.rowCounts[static_cast<size_t>(i)] = info1.m_numConstraintRows;
  }
}

// The points convertContact turns into rows.
void ImpulseSolver::CountContactPoints(int lane) {
  Lane& l = lanes_[lane];
  // Manifolds skipped below keep zero points and so take no blocks on this lane's account.
  l.pointCounts.assign(static_cast<size_t>(l.island.manifoldCount), 0);
  for (int i = 0; i < l.island.manifoldCount; ++i) {
    const btPersistentManifold& m = *l.island.manifolds[i];
    // No response between two bodies that cannot move.
    if (!Responds(lane, *m.getBody0()) && !Responds(lane, *m.getBody1())) continue;
    int points = 0;
    // The test has to stay the same as in ConvertContacts. If it accepted more points than were
    // counted here, blocks would run out before the points did.
    for (int j = 0; j < m.getNumContacts(); ++j) points += m.getContactPoint(j).getDistance() <= m.getContactProcessingThreshold();
    l.pointCounts[static_cast<size_t>(i)] = points;
  }
}

// A lane's k-th constraint (or manifold) takes as many blocks as the lane with the most rows
// needs for its k-th: ragdolls built alike then have their rows in the same blocks.
void ImpulseSolver::LayOutBlocks() {
  // The longest list over the lanes in use; a shorter lane has no row in the ranges past its own
  // end.
  size_t constraints = 0;
  size_t manifolds = 0;
  for (int lane = 0; lane < laneCount_; ++lane) {
    constraints = std::max(constraints, lanes_[lane].rowCounts.size());
    manifolds = std::max(manifolds, lanes_[lane].pointCounts.size());
  }
  jointBlockStart_.assign(constraints + 1, 0);
  for (size_t c = 0; c < constraints; ++c) {
    int rows = 0;
    for (int lane = 0; lane < laneCount_; ++lane) {
      if (c < lanes_[lane].rowCounts.size()) rows = std::max(rows, lanes_[lane].rowCounts[c]);
    }
    // Running sums. If two lanes have 6 and 3 rows for the first constraint and 2 and 4 for the
    // second, the starts are 0, 6 and 10.
    jointBlockStart_[c + 1] = jointBlockStart_[c] + rows;
  }
  // The same running sums for manifolds, with contact points in place of rows.
  contactBlockStart_.assign(manifolds + 1, 0);
  for (size_t m = 0; m < manifolds; ++m) {
    int points = 0;
    for (int lane = 0; lane < laneCount_; ++lane) {
      if (m < lanes_[lane].pointCounts.size()) points = std::max(points, lanes_[lane].pointCounts[m]);
    }
    contactBlockStart_[m + 1] = contactBlockStart_[m] + points;
  }
  // The rows keep what the last solve left: each lane's conversion writes all of its row, and
  // MarkBlocks clears the lanes that have none.
  const size_t jointBlocks = static_cast<size_t>(jointBlockStart_.back());
  const size_t contactBlocks = static_cast<size_t>(contactBlockStart_.back());
  joints_.resize(jointBlocks);
  jointLinear_.resize(jointBlocks);
  // Unlike the rows, the infos are reset, because conversion only adds lane bits to them and bits
  // of the last solve would revive old rows.
  jointInfo_.assign(jointBlocks, BlockInfo{});
  // The flat arrays are indexed block * kLanes + lane.
  overrideIterations_.assign(jointBlocks * kLanes, 0);
  contacts_.resize(contactBlocks);
  contactLinear_.resize(contactBlocks);
  contactInfo_.assign(contactBlocks, BlockInfo{});
  rhsPenetration_.assign(contactBlocks * kLanes, 0.0f);
  appliedPushImpulse_.assign(contactBlocks * kLanes, 0.0f);
  contactOrigin_.assign(contactBlocks, Origin{});
  // Each contact has one friction row, so a friction block has the same index as its contact block
  // and contactBlockStart_ serves both.
  frictions_.resize(contactBlocks);
  frictionLinear_.resize(contactBlocks);
  frictionInfo_.assign(contactBlocks, BlockInfo{});
  friction_.assign(contactBlocks * kLanes, 0.0f);
}

// btSequentialImpulseConstraintSolver::convertJoint, the k-th constraint of every lane at once:
// DriveConstraints alike write the lanes' rows at once, any other constraint's getInfo2 writes
// into a scratch of compact rows; then the rows of the lanes are converted side by side, every
// lane with the arithmetic of Bullet's loop over its rows.
void ImpulseSolver::ConvertJoints() {
  // The start array has one entry more than there are constraints; the last is the end of the
  // final range.
  const size_t constraints = jointBlockStart_.size() - 1;
  for (size_t c = 0; c < constraints; ++c) {
    const int firstBlock = jointBlockStart_[c];
    const int blocks = jointBlockStart_[c + 1] - firstBlock;
    // No lane has rows here, for instance because the constraint is disabled in each of them.
    if (blocks == 0) continue;
    int rowCounts[kLanes] = {};
    bool everyLane = true;
    for (int lane = 0; lane < kLanes; ++lane) {
      const Lane& l = lanes_[lane];
      // A lane not in use, or with a shorter list, counts as having no rows, so the code below can
      // run over the full set of lanes.
      rowCounts[lane] = lane < laneCount_ && c < l.rowCounts.size() ? l.rowCounts[c] : 0;
      everyLane = everyLane && rowCounts[lane] > 0;
    }
    // ReadJoint fills every field of a lane with the constraint; the others compute on zeros.
    JointBodies bodies;
    // Zeros are needed only if a column will stay unfilled. With the constraint in every lane the
    // clearing is saved.
    if (!everyLane) bodies = JointBodies{};
    const DriveConstraint* drives[kLanes] = {};
    // Three paths, the widest first: like drives across lanes, four like drives in a row in a
    // single lane, and the general path through getInfo2. They should give the same rows.
    if (DrivesAlike(c, rowCounts, drives)) {
      ConvertDrives(c, rowCounts, drives, bodies);
      continue;
    }
    int only = -1;  // the one lane with this constraint, if only one has it
    for (int lane = 0; lane < kLanes; ++lane) {
      // Stays -1 if no lane has rows, is the lane's index if one has, and becomes kLanes as soon
      // as a second is found, which the range checks below reject.
      if (rowCounts[lane] > 0) only = only == -1 ? lane : kLanes;
    }
    if (only >= 0 && only < kLanes && LoneDrivesAlike(c, only, drives)) {
      ConvertLoneDrives(c, only, drives);
      // Four constraints were converted and the loop adds the fourth step itself: from c = 2 they
      // were 2 to 5, and the next is 6.
      c += kLanes - 1;
      continue;
    }
    for (int lane = 0; lane < laneCount_; ++lane) {
      if (rowCounts[lane] > 0) ReadJoint(lane, *lanes_[lane].island.constraints[c], blocks, bodies);
    }
    // Rows of zeros that stand in for lanes with nothing at a given place. They are only read, so
    // they can be shared and kept.
    if (noRows_.size() < static_cast<size_t>(blocks)) noRows_.resize(static_cast<size_t>(blocks), ScratchRow{});
    if (only >= 0 && only < kLanes) {
      ConvertLaneRows(bodies, only, rowCounts[only], firstBlock);
      continue;
    }
    for (int j = 0; j < blocks; ++j) {
      unsigned lanes = 0;
      // With row counts 6, 3, 6 and 0, row j = 4 exists in lanes 0 and 2, which gives the bits
      // 0101.
      for (int lane = 0; lane < kLanes; ++lane) lanes |= j < rowCounts[lane] ? 1u << lane : 0u;
      const ScratchRow* s[kLanes];
      for (int lane = 0; lane < kLanes; ++lane) {
        s[lane] = &((lanes >> lane & 1u) != 0 ? scratch_[lane] : noRows_)[static_cast<size_t>(j)];
      }
      const int block = firstBlock + j;
      Rows& r = joints_[static_cast<size_t>(block)];
      const unsigned linear =
          ConvertJointRows(bodies.a, bodies.b, bodies, TransposeRows(s), r, jointLinear_[static_cast<size_t>(block)]);
      // Only the lanes in the mask are recorded. What the conversion wrote in the others is
      // cleared later by MarkBlocks.
      MarkJointBlock(block, lanes, linear, bodies, FewestIterations(lanes, bodies));
    }
  }
}

// The constraint as a DriveConstraint whose rows WriteLaneRows writes, alike to `first` if
// given; null otherwise.
const DriveConstraint* ImpulseSolver::LaneDrive(const btTypedConstraint& constraint, const DriveConstraint* first) {
  // The exact type is asked for. A class derived from DriveConstraint could write other rows in
  // its getInfo2, so it takes the general path.
  if (typeid(constraint) != typeid(DriveConstraint)) return nullptr;
  const auto& drive = static_cast<const DriveConstraint&>(constraint);
  // Comparing with the first drive alone is enough to put all of them through one WriteLaneRows
  // call.
  if (!drive.HasLaneRows() || (first != nullptr && !DriveConstraint::SameRows(*first, drive))) return nullptr;
  return &drive;
}

// Whether the lanes that have the c-th constraint (two at least) have DriveConstraints with the
// same rows, which WriteLaneRows writes at once; then drives holds them, a lane without the
// constraint taking another's, whose rows it computes on zero bodies and MarkBlocks clears.
bool ImpulseSolver::DrivesAlike(size_t c, const int (&rowCounts)[kLanes], const DriveConstraint* (&drives)[kLanes]) const {
  int present = 0;
  for (int lane = 0; lane < laneCount_; ++lane) {
    if (rowCounts[lane] == 0) continue;
    const DriveConstraint* drive = LaneDrive(*lanes_[lane].island.constraints[c], present > 0 ? drives[0] : nullptr);
    // One constraint of another kind sends the whole group to another path. Entries already stored
    // do no harm, as LoneDrivesAlike fills the array from the start.
    if (drive == nullptr) return false;
    drives[present++] = drive;
  }
  // A single lane gains nothing here, since three of its four columns would be idle.
  if (present < 2) return false;
  // The drives found are packed at the front and spread out in place. Going down from the last
  // lane reads each entry before it is overwritten: with lanes 1 and 3 present, the packed d1, d3
  // becomes d1, d1, d1, d3.
  for (int lane = kLanes - 1; lane >= 0; --lane) {
    drives[lane] = rowCounts[lane] > 0 ? drives[--present] : drives[0];
  }
  return true;
}

// The c-th constraint of every lane, DriveConstraints alike: their rows four lanes at once.
void ImpulseSolver::ConvertDrives(size_t c, const int (&rowCounts)[kLanes], const DriveConstraint* const (&drives)[kLanes],
                                  JointBodies& bodies) {
  unsigned lanes = 0;
  for (int lane = 0; lane < laneCount_; ++lane) {
    if (rowCounts[lane] == 0) continue;
    lanes |= 1u << lane;
    ReadJointParameters(lane, *lanes_[lane].island.constraints[c], bodies, lane);
    // WriteLaneRows takes no damping, so the global one is used; on the getInfo2 path the
    // constraint may change it.
    bodies.damping[lane] = info_->m_damping;
  }
  // A moving body in the same slot of every lane has its column already (ConvertBodies).
  const int first = std::countr_zero(lanes);
  // If body A is in slot 3 in every lane present, bodyColumns_[3] already holds the four bodies.
  // Slot 0 is excluded because ConvertBodies fills no column for it, and lanes without the
  // constraint are masked out of the comparison.
  const bool cachedA = bodies.bodyA[first] > 0 && (Float4::EqualLanes(bodies.bodyA, bodies.bodyA[first]) & lanes) == lanes;
  const bool cachedB = bodies.bodyB[first] > 0 && (Float4::EqualLanes(bodies.bodyB, bodies.bodyB[first]) & lanes) == lanes;
  // Skipped when both sides are cached. Otherwise only the side that is not cached is gathered.
  for (int lane = 0; lane < laneCount_ && !(cachedA && cachedB); ++lane) {
    if (rowCounts[lane] == 0) continue;
    const btTypedConstraint& constraint = *lanes_[lane].island.constraints[c];
    const btRigidBody& rbA = constraint.getRigidBodyA();
    const btRigidBody& rbB = constraint.getRigidBodyB();
    if (!cachedA) PutBody(bodies.a, lane, rbA, StateOf(lane, rbA, kinematic_[lane][0]));
    if (!cachedB) PutBody(bodies.b, lane, rbB, StateOf(lane, rbB, kinematic_[lane][1]));
  }
  // A cached column may hold an unrelated or old body in a lane without the constraint, which is
  // harmless because MarkBlocks clears that lane's row.
  const BodyColumns& a = cachedA ? bodyColumns_[static_cast<size_t>(bodies.bodyA[first])] : bodies.a;
  const BodyColumns& b = cachedB ? bodyColumns_[static_cast<size_t>(bodies.bodyB[first])] : bodies.b;
  const int firstBlock = jointBlockStart_[c];
  const int blocks = jointBlockStart_[c + 1] - firstBlock;
  DriveConstraint::LaneRow rows[DriveConstraint::kMaxLaneRows];
  // The rows are a fixed array on the stack, so the block count must not exceed kMaxLaneRows.
  assert(blocks <= DriveConstraint::kMaxLaneRows);
  DriveConstraint::WriteLaneRows(drives, 1.f / info_->m_timeStep, info_->m_erp, info_->m_globalCfm, rows);
  // Iterations belong to the constraint rather than the row, so one value does for each of its
  // blocks.
  const int fewest = FewestIterations(lanes, bodies);
  for (int j = 0; j < blocks; ++j) {
    const int block = firstBlock + j;
    const unsigned linear = ConvertJointRows(a, b, bodies, rows[j], joints_[static_cast<size_t>(block)],
                                             jointLinear_[static_cast<size_t>(block)]);
    MarkJointBlock(block, lanes, linear, bodies, fewest);
  }
}

// What the solver keeps of a joint block's lanes besides its rows; fewest is the fewest
// iterations of the lanes' constraints.
void ImpulseSolver::MarkJointBlock(int block, unsigned lanes, unsigned linear, const JointBodies& bodies,
                                   int fewest) {
  BlockInfo& info = jointInfo_[static_cast<size_t>(block)];
  info.lanes |= lanes;
  // Masked with the lanes present, so numbers computed in an idle column cannot make an angular
  // block look linear.
  info.linear = info.linear || (linear & lanes) != 0;
  info.fewestIterations = std::min(info.fewestIterations, fewest);
  int* iterations = &overrideIterations_[static_cast<size_t>(block) * kLanes];
  // A full block is copied in one go. Otherwise absent lanes keep the zero iterations LayOutBlocks
  // gave them.
  if (lanes == (1u << kLanes) - 1) {
    std::memcpy(iterations, bodies.iterations, sizeof bodies.iterations);
    return;
  }
  for (int lane = 0; lane < kLanes; ++lane) {
    if ((lanes >> lane & 1u) != 0) iterations[lane] = bodies.iterations[lane];
  }
}

int ImpulseSolver::FewestIterations(unsigned lanes, const JointBodies& bodies) {
  // Large enough to lose against any real count, so an empty set of lanes leaves a minimum
  // unchanged.
  int fewest = 1 << 30;
  for (int lane = 0; lane < kLanes; ++lane) {
    if ((lanes >> lane & 1u) != 0) fewest = std::min(fewest, bodies.iterations[lane]);
  }
  return fewest;
}

// A constraint only one lane has (an island alone in its group, or the others without it):
// four of its rows at once instead, the lane's bodies in every column, each row then copied
// to the lane's column of its block.
void ImpulseSolver::ConvertLaneRows(JointBodies& bodies, int lane, int rowCount, int firstBlock) {
  for (BodyColumns* c : {&bodies.a, &bodies.b}) {
    for (float(*v)[3][4] : {&c->angularFactor, &c->linearVelocity, &c->angularVelocity, &c->pushFactor,
                            &c->invInertia[0], &c->invInertia[1], &c->invInertia[2]}) {
      // Spreads the lane's value over the four columns. The assignments run from right to left and
      // each passes on the value read from k[lane], so it survives being overwritten.
      for (float(&k)[4] : *v) k[0] = k[1] = k[2] = k[3] = k[lane];
    }
  }
  for (float(*v)[4] : {&bodies.a.invMass, &bodies.b.invMass, &bodies.breaking, &bodies.damping}) {
    (*v)[0] = (*v)[1] = (*v)[2] = (*v)[3] = (*v)[lane];
  }
  const std::vector<ScratchRow>& scratch = scratch_[lane];
  // Six rows take two rounds: rows 0 to 3, then rows 4 and 5 with zeros in the last two columns,
  // which the copying loop leaves out.
  for (int j = 0; j < rowCount; j += kLanes) {
    const ScratchRow* s[kLanes];
    for (int k = 0; k < kLanes; ++k) s[k] = j + k < rowCount ? &scratch[static_cast<size_t>(j + k)] : &noRows_[0];
    Rows rows;
    LinearRows linear;
    const unsigned nonZero = ConvertJointRows(bodies.a, bodies.b, bodies, TransposeRows(s), rows, linear);
    for (int k = 0; k < kLanes && j + k < rowCount; ++k) {
      // The last argument is the lane because slots and iterations were not spread over the
      // columns; only the lane's own entry is valid.
      PutLaneRow(rows, linear, k, (nonZero >> k & 1u) != 0, firstBlock + j + k, lane, bodies, lane);
    }
  }
}

// Column k of rows converted four at once into lane's column of a joint block, with what the
// solver keeps of it; bodies' column from holds the row's slots and iterations.
void ImpulseSolver::PutLaneRow(const Rows& rows, const LinearRows& linear, int k, bool hasLinear, int block, int lane,
                               const JointBodies& bodies, int from) {
  Rows& r = joints_[static_cast<size_t>(block)];
  LinearRows& lin = jointLinear_[static_cast<size_t>(block)];
  // Copies the vectors of the row, from column k of the source to the lane's column of the block.
  // The block's other lanes are untouched, so rows of different lanes can be put in separately.
  for (auto [source, to] : {std::pair{&rows.relpos1CrossNormal, &r.relpos1CrossNormal},
                            {&rows.relpos2CrossNormal, &r.relpos2CrossNormal},
                            {&rows.angularComponentA, &r.angularComponentA},
                            {&rows.angularComponentB, &r.angularComponentB},
                            {&linear.contactNormal1, &lin.contactNormal1},
                            {&linear.contactNormal2, &lin.contactNormal2}, {&linear.pushA, &lin.pushA},
                            {&linear.pushB, &lin.pushB}}) {
    Put(*to, lane, Column(*source, k));
  }
  r.rhs[lane] = rows.rhs[k];
  r.cfm[lane] = rows.cfm[k];
  r.jacDiagABInv[lane] = rows.jacDiagABInv[k];
  r.lowerLimit[lane] = rows.lowerLimit[k];
  r.upperLimit[lane] = rows.upperLimit[k];
  // Joints start from nothing; there is no warm start for them.
  r.appliedImpulse[lane] = 0;
  r.inverseJacDiag[lane] = rows.inverseJacDiag[k];
  r.bodyA[lane] = bodies.bodyA[from];
  r.bodyB[lane] = bodies.bodyB[from];
  BlockInfo& info = jointInfo_[static_cast<size_t>(block)];
  // Without this bit MarkBlocks would take the lane for an empty one and clear the row just
  // written.
  info.lanes |= 1u << lane;
  info.linear = info.linear || hasLinear;
  overrideIterations_[static_cast<size_t>(block) * kLanes + static_cast<size_t>(lane)] = bodies.iterations[from];
  info.fewestIterations = std::min(info.fewestIterations, bodies.iterations[from]);
}

// Whether the c-th constraint and the three after it are only lane's, and DriveConstraints with
// the same rows; then drives holds them.
bool ImpulseSolver::LoneDrivesAlike(size_t c, int lane, const DriveConstraint* (&drives)[kLanes]) const {
  const Lane& l = lanes_[lane];
  // Fewer than four constraints are left in the lane's list.
  if (c + kLanes > l.rowCounts.size()) return false;
  for (int i = 0; i < kLanes; ++i) {
    const size_t k = c + static_cast<size_t>(i);
    if (l.rowCounts[k] == 0) return false;
    for (int other = 0; other < laneCount_; ++other) {
      // Where another lane has rows for the same index, this path would pass over them, so the
      // group is refused.
      if (other != lane && k < lanes_[other].rowCounts.size() && lanes_[other].rowCounts[k] > 0) return false;
    }
    // The first is checked on its own and the next three against it.
    const DriveConstraint* drive = LaneDrive(*l.island.constraints[k], i > 0 ? drives[0] : nullptr);
    if (drive == nullptr) return false;
    drives[i] = drive;
  }
  return true;
}

// Four constraints of one lane, DriveConstraints alike, a constraint in each column: their rows
// at once, each column then copied to the lane's column of the constraint's block.
void ImpulseSolver::ConvertLoneDrives(size_t c, int lane, const DriveConstraint* const (&drives)[kLanes]) {
  // Left without initial values because each of the four columns is filled below.
  JointBodies bodies;
  for (int i = 0; i < kLanes; ++i) {
    const btTypedConstraint& constraint = *lanes_[lane].island.constraints[c + static_cast<size_t>(i)];
    // The column is the constraint's place in the group, not the lane: here four constraints of
    // one island stand where four islands usually do.
    ReadJointBodies(lane, constraint, bodies, i);
    bodies.damping[i] = info_->m_damping;
  }
  DriveConstraint::LaneRow rows[DriveConstraint::kMaxLaneRows];
  DriveConstraint::WriteLaneRows(drives, 1.f / info_->m_timeStep, info_->m_erp, info_->m_globalCfm, rows);
  // The first constraint's count is used for the four, which relies on SameRows having found them
  // alike.
  const int rowCount = lanes_[lane].rowCounts[c];
  assert(rowCount <= DriveConstraint::kMaxLaneRows);
  for (int j = 0; j < rowCount; ++j) {
    Rows converted;
    LinearRows linear;
    const unsigned nonZero = ConvertJointRows(bodies.a, bodies.b, bodies, rows[j], converted, linear);
    for (int i = 0; i < kLanes; ++i) {
      // Row j of each constraint goes to that constraint's own range. With ranges starting at 12,
      // 18, 24 and 30, row 2 lands in blocks 14, 20, 26 and 32.
      const int block = jointBlockStart_[c + static_cast<size_t>(i)] + j;
      PutLaneRow(converted, linear, i, (nonZero >> i & 1u) != 0, block, lane, bodies, i);
    }
  }
}

// A lane's constraint: its rows from getInfo2 into the lane's scratch (rows past its own
// count stay zeros), what they read of its bodies into the lane's column of bodies.
void ImpulseSolver::ReadJoint(int lane, btTypedConstraint& constraint, int blocks, JointBodies& bodies) {
  std::vector<ScratchRow>& scratch = scratch_[lane];
  // As many rows as the block range has, not as this constraint has, so the caller can read row j
  // of the lane up to the end of the range.
  scratch.resize(static_cast<size_t>(blocks));
  for (ScratchRow& r : scratch) {
    // The scratch is reused between constraints, so a field that getInfo2 does not write would
    // otherwise keep an earlier constraint's number.
    std::memset(static_cast<void*>(&r), 0, sizeof(ScratchRow));
    // A row is unlimited in both directions unless the constraint sets limits.
    r.lower = -SIMD_INFINITY;
    r.upper = SIMD_INFINITY;
  }
  static_assert(sizeof(ScratchRow) == kScratchRowFloats * sizeof(float));
  ScratchRow& first = scratch[0];
  // The pointers name the fields of the first row; the constraint reaches later rows by adding
  // rowskip floats to each.
  btTypedConstraint::btConstraintInfo2 info2;
  info2.fps = 1.f / info_->m_timeStep;
  info2.erp = info_->m_erp;
  info2.m_J1linearAxis = first.j1Linear;
  info2.m_J1angularAxis = first.j1Angular;
  info2.m_J2linearAxis = first.j2Linear;
  info2.m_J2angularAxis = first.j2Angular;
  info2.rowskip = kScratchRowFloats;
  info2.m_constraintError = &first.rhs;
  // Only the first row is given the global value; the later ones start at zero and keep it unless
  // getInfo2 writes them.
  first.cfm = info_->m_globalCfm;
  info2.m_damping = info_->m_damping;
  info2.cfm = &first.cfm;
  info2.m_lowerLimit = &first.lower;
  info2.m_upperLimit = &first.upper;
  info2.m_numIterations = info_->m_numIterations;
  constraint.getInfo2(&info2);
  ReadJointBodies(lane, constraint, bodies, lane);
  // Read after getInfo2, which may have changed the damping it was handed.
  bodies.damping[lane] = info2.m_damping;
}

// What a lane's constraint's rows read of it and its bodies (but the damping), into a column of
// bodies (the lane's unless given).
void ImpulseSolver::ReadJointBodies(int lane, const btTypedConstraint& constraint, JointBodies& bodies, int column) {
  // Slots, threshold and iterations go in first, then the two bodies. The lane selects the
  // island's state and the column where it is stored; the two differ in ConvertLoneDrives.
  ReadJointParameters(lane, constraint, bodies, column);
  const btRigidBody& rbA = constraint.getRigidBodyA();
  const btRigidBody& rbB = constraint.getRigidBodyB();
  PutBody(bodies.a, column, rbA, StateOf(lane, rbA, kinematic_[lane][0]));
  PutBody(bodies.b, column, rbB, StateOf(lane, rbB, kinematic_[lane][1]));
}

void ImpulseSolver::ReadJointParameters(int lane, const btTypedConstraint& constraint, JointBodies& bodies,
                                        int column) {
  // An override above zero replaces the global count; zero or a negative value means there is
  // none.
  const int iterations = constraint.getOverrideNumSolverIterations() > 0 ? constraint.getOverrideNumSolverIterations()
                                                                         : info_->m_numIterations;
  // The lane has to run as long as its longest constraint: with a global count of 10 and one
  // override of 25 this becomes 25.
  lanes_[lane].maxIterations = std::max(lanes_[lane].maxIterations, iterations);
  bodies.breaking[column] = constraint.getBreakingImpulseThreshold();
  bodies.bodyA[column] = SlotOf(constraint.getRigidBodyA());
  bodies.bodyB[column] = SlotOf(constraint.getRigidBodyB());
  bodies.iterations[column] = iterations;
}

// A body's column as the rows read it; s is its state as StateOf gives it.
void ImpulseSolver::PutBody(BodyColumns& to, int lane, const btRigidBody& rb, const BodyState& s) {
  const btVector3 zero(0, 0, 0);
  const btMatrix3x3& invInertia = rb.getInvInertiaTensorWorld();
  for (int k = 0; k < 3; ++k) Put(to.invInertia[k], lane, invInertia[k]);
  Put(to.angularFactor, lane, rb.getAngularFactor());
  // The velocity the body would have after this step's external impulses. For a state without a
  // body nothing is added.
  Put(to.linearVelocity, lane, rb.getLinearVelocity() + (s.body != nullptr ? s.externalForceImpulse : zero));
  Put(to.angularVelocity, lane, rb.getAngularVelocity() + (s.body != nullptr ? s.externalTorqueImpulse : zero));
  // Two kinds of inverse mass are kept. This one has the linear factor in it and scales the push a
  // row gives; the plain one below enters the row's effective mass.
  Put(to.pushFactor, lane, s.invMass);
  to.invMass[lane] = rb.getInvMass();
}

// Four scratch rows as a row of four lanes.
DriveConstraint::LaneRow ImpulseSolver::TransposeRows(const ScratchRow* const (&s)[kLanes]) {
  DriveConstraint::LaneRow r;
  r.j1Linear = LaneVector::Gather(s[0]->j1Linear, s[1]->j1Linear, s[2]->j1Linear, s[3]->j1Linear);
  r.j1Angular = LaneVector::Gather(s[0]->j1Angular, s[1]->j1Angular, s[2]->j1Angular, s[3]->j1Angular);
  r.j2Linear = LaneVector::Gather(s[0]->j2Linear, s[1]->j2Linear, s[2]->j2Linear, s[3]->j2Linear);
  r.j2Angular = LaneVector::Gather(s[0]->j2Angular, s[1]->j2Angular, s[2]->j2Angular, s[3]->j2Angular);
  Float4 limits[4];
  // Reads rhs, cfm, lower and upper as four adjacent floats, so the order of those fields in
  // ScratchRow must not change.
  Float4::Transpose(&s[0]->rhs, &s[1]->rhs, &s[2]->rhs, &s[3]->rhs, limits);
  r.rhs = limits[0];
  r.cfm = limits[1];
  r.lower = limits[2];
  r.upper = limits[3];
  return r;
}

// Bullet's per-row arithmetic of convertJoint on four rows: each column's row with the bodies of
// that column. Columns without a row compute on zeros (or another lane's numbers), to be cleared
// or left. Returns bit i where row i has a linear part.
unsigned ImpulseSolver::ConvertJointRows(const BodyColumns& a, const BodyColumns& b, const JointBodies& joint,
                                         const DriveConstraint::LaneRow& in, Rows& r, LinearRows& lin) {
  const LaneVector& n1 = in.j1Linear;
  const LaneVector& r1 = in.j1Angular;
  const LaneVector& n2 = in.j2Linear;
  const LaneVector& r2 = in.j2Angular;
  const Float4 rhs = in.rhs;
  const Float4 cfm = in.cfm;

  const Float4 breaking = Float4::Load(joint.breaking);
  // A row cannot push harder than the breaking threshold. With a threshold of 50, an unlimited row
  // is held to -50 and 50, while limits of -20 and 20 stay as they are.
  const Float4 upper = Float4::Select(in.upper >= breaking, breaking, in.upper);
  const Float4 lower = Float4::Select(in.lower <= -breaking, -breaking, in.lower);
  const LaneVector iMJaA = Times(a.invInertia, r1);
  const LaneVector iMJaB = Times(b.invInertia, r2);
  const LaneVector angularA = iMJaA * LaneVector::Load(a.angularFactor);
  const LaneVector angularB = iMJaB * LaneVector::Load(b.angularFactor);
  // Sums the row's response of both bodies, linear and angular. Two bodies of inverse mass 1 on a
  // unit axis with no angular part give 2, so jac becomes 0.5.
  Float4 sum = (n1 * Float4::Load(a.invMass)).Dot(n1);
  sum = sum + iMJaA.Dot(r1);
  sum = sum + (n2 * Float4::Load(b.invMass)).Dot(n2);
  sum = sum + iMJaB.Dot(r2);
  // A row that can move neither body gets zero instead of a division by nearly zero. Both sides
  // are computed in every lane and the mask chooses.
  const Float4 jac = Float4::Select(sum.Abs() > Float4(SIMD_EPSILON), Float4(1.f) / sum, Float4(0.f));
  const Float4 vel1Dotn =
      n1.Dot(LaneVector::Load(a.linearVelocity)) + r1.Dot(LaneVector::Load(a.angularVelocity));
  const Float4 vel2Dotn =
      n2.Dot(LaneVector::Load(b.linearVelocity)) + r2.Dot(LaneVector::Load(b.angularVelocity));
  const Float4 relVel = vel1Dotn + vel2Dotn;
  // The velocity wanted from this term is zero, so the error is the damped speed reversed. A speed
  // of 2 with damping 1 and jac 0.5 gives an impulse of -1.
  const Float4 velocityError = Float4(0.f) - relVel * Float4::Load(joint.damping);
  // The row's rhs is already a velocity, so it needs only the effective mass to become an impulse.
  const Float4 penetrationImpulse = rhs * jac;
  const Float4 velocityImpulse = velocityError * jac;

  r1.Store(r.relpos1CrossNormal);
  r2.Store(r.relpos2CrossNormal);
  angularA.Store(r.angularComponentA);
  angularB.Store(r.angularComponentB);
  (penetrationImpulse + velocityImpulse).Store(r.rhs);
  cfm.Store(r.cfm);
  jac.Store(r.jacDiagABInv);
  lower.Store(r.lowerLimit);
  upper.Store(r.upperLimit);
  Float4(0.f).Store(r.appliedImpulse);
  // Kept in double, as the scalar code's 1. / jac computes it.
  jac.StoreInverseDouble(r.inverseJacDiag);
  std::memcpy(r.bodyA, joint.bodyA, sizeof r.bodyA);
  std::memcpy(r.bodyB, joint.bodyB, sizeof r.bodyB);
  n1.Store(lin.contactNormal1);
  n2.Store(lin.contactNormal2);
  (n1 * LaneVector::Load(a.pushFactor)).Store(lin.pushA);
  (n2 * LaneVector::Load(b.pushFactor)).Store(lin.pushB);
  // Looks only at the linear axes: a purely angular row leaves its bit clear, even though it has
  // an effect.
  return (n1.NonZero() | n2.NonZero()).MaskBits();
}

// btSequentialImpulseConstraintSolver::convertContacts, one friction row per contact, the k-th
// solved point of every lane's manifold at once. Each lane's points are set up in its own order,
// so its warm start impulses reach its velocities in Bullet's order. Points with their own
// stiffness or contact parameters, or a friction anchor, are set up one lane at a time.
void ImpulseSolver::ConvertContacts() {
  // A point with one of these flags needs terms that ConvertPoints leaves out, so it goes through
  // ConvertPoint.
  constexpr int kOwnParameters = BT_CONTACT_FLAG_HAS_CONTACT_CFM | BT_CONTACT_FLAG_HAS_CONTACT_ERP |
                                 BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING | BT_CONTACT_FLAG_FRICTION_ANCHOR;
  const size_t manifolds = contactBlockStart_.size() - 1;
  // A lane without a point in a block keeps an earlier point's numbers: its columns are computed
  // and then cleared, as it has no row there.
  ContactPoints g{};
  for (size_t m = 0; m < manifolds; ++m) {
    btPersistentManifold* manifold[kLanes] = {};
    const BodyState* a[kLanes] = {};
    const BodyState* b[kLanes] = {};
    int slotA[kLanes] = {};
    int slotB[kLanes] = {};
    int next[kLanes] = {};  // the manifold's point to look at next
    for (int lane = 0; lane < laneCount_; ++lane) {
      const Lane& l = lanes_[lane];
      // The lane keeps a null manifold here, which the block loop takes as nothing to do.
      if (m >= l.pointCounts.size() || l.pointCounts[m] == 0) continue;
      manifold[lane] = l.island.manifolds[m];
      // May point into kinematic_, which the lane's next manifold overwrites, so these states are
      // good for this manifold only.
      a[lane] = &StateOf(lane, *manifold[lane]->getBody0(), kinematic_[lane][0]);
      b[lane] = &StateOf(lane, *manifold[lane]->getBody1(), kinematic_[lane][1]);
      slotA[lane] = SlotOf(*manifold[lane]->getBody0());
      slotB[lane] = SlotOf(*manifold[lane]->getBody1());
      GatherBodies(g, lane, *a[lane], *b[lane], slotA[lane], slotB[lane]);
    }
    for (int block = contactBlockStart_[m]; block < contactBlockStart_[m + 1]; ++block) {
      unsigned wide = 0;
      btManifoldPoint* alone[kLanes] = {};
      for (int lane = 0; lane < laneCount_; ++lane) {
        btPersistentManifold* mf = manifold[lane];
        if (mf == nullptr) continue;
        btManifoldPoint* cp = nullptr;
        // The position carries over from block to block. If points 0 and 2 are near enough and
        // point 1 is not, the first block takes 0 and the second skips 1 and takes 2.
        while (cp == nullptr && next[lane] < mf->getNumContacts()) {
          btManifoldPoint& p = mf->getContactPoint(next[lane]++);
          if (p.getDistance() <= mf->getContactProcessingThreshold()) cp = &p;
        }
        // The lane has used up its points while another still has some; it gets no row in this
        // block.
        if (cp == nullptr) continue;
        if ((cp->m_contactPointFlags & kOwnParameters) != 0) {
          alone[lane] = cp;
        } else {
          GatherPoint(g, lane, *mf, *cp, *a[lane], *b[lane]);
          wide |= 1u << lane;
        }
      }
      // The four-lane stores write every column; the lanes set up alone then write their own.
      if (wide != 0) ConvertPoints(g, wide, block);
      // Contact and friction rows of the remaining points, again in lane order. Warm starts of
      // different lanes touch different columns, so their order among lanes does not matter.
      for (int lane = 0; lane < laneCount_; ++lane) {
        if (alone[lane] != nullptr) {
          ConvertPoint(lane, block, *manifold[lane], *alone[lane], *a[lane], *b[lane], slotA[lane], slotB[lane]);
        }
      }
    }
  }
}

namespace {

// The friction direction convertContact gives a point, and the friction row's desired velocity
// and slip: along the sliding velocity, or the cached direction with the point's motion.
void LateralFriction(btManifoldPoint& cp, const btVector3& vel, btScalar relVel, const btCollisionObject* colObj0,
                     const btCollisionObject* colObj1, int mode, float& desiredVelocity, float& cfmSlip) {
  // A new direction is found unless caching is on and this point already has one.
  if (!(mode & SOLVER_ENABLE_FRICTION_DIRECTION_CACHING) ||
      !(cp.m_contactPointFlags & BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED)) {
    // Takes the part along the normal out of the velocity. With velocity (3, -1, 0) and normal (0,
    // 1, 0), relVel is -1 and (3, 0, 0) is left, which is then scaled to (1, 0, 0).
    cp.m_lateralFrictionDir1 = vel - cp.m_normalWorldOnB * relVel;
    const btScalar lateral = cp.m_lateralFrictionDir1.length2();
    if (!(mode & SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION) && lateral > SIMD_EPSILON) {
      cp.m_lateralFrictionDir1 *= 1.f / btSqrt(lateral);
    } else {
      // With hardly any sliding there is no direction to follow and normalising would divide by
      // almost zero, so some tangent of the contact plane is taken.
      btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
    }
    // Both objects may scale the direction in turn, so it need not have unit length afterwards.
    ApplyAnisotropicFriction(colObj0, cp.m_lateralFrictionDir1, btCollisionObject::CF_ANISOTROPIC_FRICTION);
    ApplyAnisotropicFriction(colObj1, cp.m_lateralFrictionDir1, btCollisionObject::CF_ANISOTROPIC_FRICTION);
    desiredVelocity = 0;
    cfmSlip = 0;
  } else {
    // A cached direction comes with its own target speed along it and its own softness.
    desiredVelocity = cp.m_contactMotion1;
    cfmSlip = cp.m_frictionCFM;
  }
}

// A point's arms from its bodies' origins, and its friction direction as LateralFriction gives it.
template <class State>
void ReadPoint(btManifoldPoint& cp, const btPersistentManifold& manifold, const State& a, const State& b, int mode,
               btVector3& relPos1, btVector3& relPos2, float& desiredVelocity, float& cfmSlip) {
  const btCollisionObject* colObj0 = manifold.getBody0();
  const btCollisionObject* colObj1 = manifold.getBody1();
  // Arms run from the body's origin to its own contact point, in world axes.
  relPos1 = cp.getPositionWorldOnA() - colObj0->getWorldTransform().getOrigin();
  relPos2 = cp.getPositionWorldOnB() - colObj1->getWorldTransform().getOrigin();
  // The motion of A as seen from B. The normal points from B towards A, so a negative relVel means
  // the bodies approach.
  const btVector3 vel = VelocityNoDelta(a, relPos1) - VelocityNoDelta(b, relPos2);
  const btScalar relVel = cp.m_normalWorldOnB.dot(vel);
  LateralFriction(cp, vel, relVel, colObj0, colObj1, mode, desiredVelocity, cfmSlip);
}

float LaneMask(bool set) {
  // The set pattern is a NaN when read as a float, so it is copied as bits and must be used in
  // bitwise selections, not in arithmetic.
  const unsigned u = set ? ~0u : 0u;
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

}  // namespace

// One lane's point, as convertContact sets it up.
void ImpulseSolver::ConvertPoint(int lane, int block, const btPersistentManifold& manifold, btManifoldPoint& cp,
                                 const BodyState& a, const BodyState& b, int slotA, int slotB) {
  btVector3 relPos1, relPos2;
  float desiredVelocity = 0;
  float cfmSlip = 0;
  ReadPoint(cp, manifold, a, b, info_->m_solverMode, relPos1, relPos2, desiredVelocity, cfmSlip);
  float relaxation = 0;
  // Comes first because it sets the relaxation the friction row divides by.
  SetUpContactRow(lane, block, cp, a, b, slotA, slotB, relPos1, relPos2, relaxation);
  SetUpFrictionRow(lane, block, cp.m_lateralFrictionDir1, cp, a, b, slotA, slotB, relPos1, relPos2, relaxation,
                   desiredVelocity, cfmSlip);
}

// A lane's manifold's two bodies into its column of g, for all the manifold's points. ConvertPoints
// reads a body's inertia and inverse mass only where it is a rigid body.
void ImpulseSolver::GatherBodies(ContactPoints& g, int lane, const BodyState& a, const BodyState& b, int slotA,
                                 int slotB) {
  for (auto [s, inertia, angularFactor, linear, angular, force, torque, push, invMass, has] :
       {std::tuple{&a, &g.invInertiaA, &g.angularFactorA, &g.linearVelocityA, &g.angularVelocityA,
                   &g.externalForceA, &g.externalTorqueA, &g.pushFactorA, &g.invMassA, &g.hasA},
        std::tuple{&b, &g.invInertiaB, &g.angularFactorB, &g.linearVelocityB, &g.angularVelocityB,
                   &g.externalForceB, &g.externalTorqueB, &g.pushFactorB, &g.invMassB, &g.hasB}}) {
    (*has)[lane] = LaneMask(s->body != nullptr);
    // For a state without a body the inertia and mass columns keep older numbers. The mask stored
    // just above makes ConvertPoints drop whatever is computed from them.
    if (s->body != nullptr) {
      const btMatrix3x3& m = s->body->getInvInertiaTensorWorld();
      for (int k = 0; k < 3; ++k) Put((*inertia)[k], lane, m[k]);
      (*invMass)[lane] = s->body->getInvMass();
    }
    Put(*angularFactor, lane, s->angularFactor);
    Put(*linear, lane, s->linearVelocity);
    Put(*angular, lane, s->angularVelocity);
    Put(*force, lane, s->externalForceImpulse);
    Put(*torque, lane, s->externalTorqueImpulse);
    Put(*push, lane, s->invMass);
  }
  g.slotA[lane] = slotA;
  g.slotB[lane] = slotB;
}

// A lane's point into its column of g, after its manifold's bodies.
void ImpulseSolver::GatherPoint(ContactPoints& g, int lane, const btPersistentManifold& manifold,
                                btManifoldPoint& cp, const BodyState& a, const BodyState& b) {
  btVector3 relPos1, relPos2;
  // Also writes the friction direction into the point, which the lines below then copy to the
  // column.
  ReadPoint(cp, manifold, a, b, info_->m_solverMode, relPos1, relPos2, g.desiredVelocity[lane], g.cfmSlip[lane]);
  Put(g.normal, lane, cp.m_normalWorldOnB);
  Put(g.relPos1, lane, relPos1);
  Put(g.relPos2, lane, relPos2);
  Put(g.frictionDir, lane, cp.m_lateralFrictionDir1);
  g.distance[lane] = cp.getDistance();
  g.restitution[lane] = cp.m_combinedRestitution;
  g.appliedImpulse[lane] = cp.m_appliedImpulse;
  g.friction[lane] = cp.m_combinedFriction;
  // Remembered so that WriteBack can return the impulses to the manifold point.
  g.point[lane] = &cp;
}

// setupContactConstraint and setupFrictionConstraint on the lanes of g at once, each lane with
// the arithmetic of SetUpContactRow and SetUpFrictionRow; then the lanes' warm start impulses.
void ImpulseSolver::ConvertPoints(const ContactPoints& g, unsigned lanes, int block) {
  const btContactSolverInfo& info = *info_;
  const Float4 zero(0.f);
  const Float4 hasA = Float4::Load(g.hasA);
  const Float4 hasB = Float4::Load(g.hasB);
  const LaneVector normal = LaneVector::Load(g.normal);
  const LaneVector relPos1 = LaneVector::Load(g.relPos1);
  const LaneVector relPos2 = LaneVector::Load(g.relPos2);
  const Float4 invMassA = Float4::Load(g.invMassA);
  const Float4 invMassB = Float4::Load(g.invMassB);
  const LaneVector angularFactorA = LaneVector::Load(g.angularFactorA);
  const LaneVector angularFactorB = LaneVector::Load(g.angularFactorB);
  const LaneVector linearA = LaneVector::Load(g.linearVelocityA);
  const LaneVector linearB = LaneVector::Load(g.linearVelocityB);
  const LaneVector angularVelocityA = LaneVector::Load(g.angularVelocityA);
  const LaneVector angularVelocityB = LaneVector::Load(g.angularVelocityB);
  const LaneVector forceA = LaneVector::Load(g.externalForceA);
  const LaneVector forceB = LaneVector::Load(g.externalForceB);
  const LaneVector pushFactorA = LaneVector::Load(g.pushFactorA);
  const LaneVector pushFactorB = LaneVector::Load(g.pushFactorB);
  const Float4 relaxation(info.m_sor);
  const btScalar invTimeStep = btScalar(1) / info.m_timeStep;
  // The global cfm is turned into the solver's units by dividing by the time step, the same as in
  // SetUpContactRow.
  const Float4 cfm(info.m_globalCfm * invTimeStep);

  // The contact row.
  const LaneVector torqueAxis0 = relPos1.Cross(normal);
  // Where drops the lanes in which A is the fixed body, whose inertia columns hold no valid
  // numbers.
  const LaneVector angularA = (Times(g.invInertiaA, torqueAxis0) * angularFactorA).Where(hasA);
  const LaneVector torqueAxis1 = relPos2.Cross(normal);
  // B is pushed against the normal, hence the reversed torque axis here and the reversed normal in
  // n2.
  const LaneVector angularB = (Times(g.invInertiaB, -torqueAxis1) * angularFactorB).Where(hasB);
  const Float4 denom0 = Float4::Select(hasA, invMassA + normal.Dot(angularA.Cross(relPos1)), zero);
  const Float4 denom1 = Float4::Select(hasB, invMassB + normal.Dot((-angularB).Cross(relPos2)), zero);
  // For a hit through the centre with inverse mass 1 against a fixed body, relaxation 1 and no
  // cfm, this is 1.
  const Float4 jac = relaxation / (denom0 + denom1 + cfm);
  const LaneVector n1 = normal.Where(hasA);
  const LaneVector r1 = torqueAxis0.Where(hasA);
  const LaneVector n2 = (-normal).Where(hasB);
  const LaneVector r2 = (-torqueAxis1).Where(hasB);

  // Positive while there is still a gap, negative once the shapes overlap.
  const Float4 penetration = Float4::Load(g.distance) + Float4(info.m_linearSlop);
  // Restitution looks at the velocity without external impulses, so gravity gained in this step
  // does not make a resting body bounce. The row's own relVel further down includes them.
  const LaneVector vel1 = (linearA + angularVelocityA.Cross(relPos1)).Where(hasA);
  const LaneVector vel2 = (linearB + angularVelocityB.Cross(relPos2)).Where(hasB);
  const Float4 bodyRelVel = normal.Dot(vel1 - vel2);
  // An approach at speed 4 with restitution 0.5 asks for a rebound of 2.
  Float4 restitution = Float4::Load(g.restitution) * -bodyRelVel;
  restitution = Float4::Select(bodyRelVel.Abs() < Float4(info.m_restitutionVelocityThreshold), zero, restitution);
  // Bodies already moving apart would get a negative target, which would pull them together.
  restitution = Float4::Select(restitution <= zero, zero, restitution);

  const bool warmStart = (info.m_solverMode & SOLVER_USE_WARMSTARTING) != 0;
  const Float4 applied = warmStart ? Float4::Load(g.appliedImpulse) * Float4(info.m_warmstartingFactor) : zero;

  const Float4 vel1Dotn =
      n1.Dot(linearA + forceA) + r1.Dot(angularVelocityA + LaneVector::Load(g.externalTorqueA));
  const Float4 vel2Dotn =
      n2.Dot(linearB + forceB) + r2.Dot(angularVelocityB + LaneVector::Load(g.externalTorqueB));
  const Float4 relVel = vel1Dotn + vel2Dotn;
  const Float4 penetrating = penetration > zero;
  const Float4 invDt(invTimeStep);
  // Across a gap the bodies may close it within the step. With a gap of 0.01 and a step of 0.02 an
  // approach speed of 0.5 is let through.
  const Float4 velocityError =
      Float4::Select(penetrating, (restitution - relVel) - penetration * invDt, restitution - relVel);
  // An overlap is pushed out at a rate set by erp2. An overlap of 0.02 with 0.2 and a step of 0.02
  // gives a speed of 0.2.
  const Float4 positionalError = Float4::Select(penetrating, zero, -penetration * Float4(info.m_erp2) * invDt);
  const Float4 penetrationImpulse = positionalError * jac;
  const Float4 velocityImpulse = velocityError * jac;
  // Chooses whether the positional part stays in the main row. With split impulse on and a
  // threshold of -0.04, an overlap of 0.02 stays and one of 0.05 goes to rhsPenetration_ instead,
  // where it adds no velocity.
  const Float4 whole = info.m_splitImpulse ? penetration > Float4(info.m_splitImpulsePenetrationThreshold)
                                           : Float4(LaneMask(true));

  // What PutContactGeometry puts in a lane's row, in every lane.
  const auto putGeometry = [&pushFactorA, &pushFactorB](Rows& to, LinearRows& toLinear, const LaneVector& cross1,
                                                        const LaneVector& cross2, const LaneVector& componentA,
                                                        const LaneVector& componentB, const LaneVector& normal1,
                                                        const LaneVector& normal2) {
    cross1.Store(to.relpos1CrossNormal);
    cross2.Store(to.relpos2CrossNormal);
    componentA.Store(to.angularComponentA);
    componentB.Store(to.angularComponentB);
    normal1.Store(toLinear.contactNormal1);
    normal2.Store(toLinear.contactNormal2);
    (normal1 * pushFactorA).Store(toLinear.pushA);
    (normal2 * pushFactorB).Store(toLinear.pushB);
  };
  Rows& r = contacts_[static_cast<size_t>(block)];
  LinearRows& lin = contactLinear_[static_cast<size_t>(block)];
  Float4::Select(whole, penetrationImpulse + velocityImpulse, velocityImpulse).Store(r.rhs);
  alignas(16) float rhsPenetration[kLanes];
  Float4::Select(whole, zero, penetrationImpulse).Store(rhsPenetration);
  putGeometry(r, lin, r1, r2, angularA, angularB, n1, n2);
  (cfm * jac).Store(r.cfm);
  jac.Store(r.jacDiagABInv);
  // A contact can push but not pull, so the impulse starts at zero and has a bound so large that
  // it hardly limits.
  zero.Store(r.lowerLimit);
  Float4(1e10f).Store(r.upperLimit);
  // The row starts with the warm start impulse, which has to match what the loop below adds to the
  // velocities.
  applied.Store(r.appliedImpulse);
  jac.StoreInverseDouble(r.inverseJacDiag);

  // The friction row along each lane's friction direction.
  const LaneVector axis = LaneVector::Load(g.frictionDir);
  const LaneVector f1 = axis.Where(hasA);
  const LaneVector fr1 = relPos1.Cross(f1).Where(hasA);
  const LaneVector fAngularA = (Times(g.invInertiaA, fr1) * angularFactorA).Where(hasA);
  const LaneVector f2 = (-axis).Where(hasB);
  const LaneVector fr2 = relPos2.Cross(f2).Where(hasB);
  const LaneVector fAngularB = (Times(g.invInertiaB, fr2) * angularFactorB).Where(hasB);
  const Float4 fDenom0 = Float4::Select(hasA, invMassA + axis.Dot(fAngularA.Cross(relPos1)), zero);
  const Float4 fDenom1 = Float4::Select(hasB, invMassB + axis.Dot((-fAngularB).Cross(relPos2)), zero);
  // No cfm enters here, unlike in the contact row. A lane with neither body divides by zero; such
  // a lane has no row in this block and is cleared by MarkBlocks.
  const Float4 fJac = relaxation / (fDenom0 + fDenom1);
  // Friction counts the external force impulse but not the external torque. SetUpFrictionRow does
  // likewise, and the two must be changed together or a point's result would depend on its path.
  const Float4 fVel1Dotn = f1.Dot((linearA + forceA).Where(hasA)) + fr1.Dot(angularVelocityA.Where(hasA));
  const Float4 fVel2Dotn = f2.Dot((linearB + forceB).Where(hasB)) + fr2.Dot(angularVelocityB.Where(hasB));
  const Float4 fVelocityImpulse = (Float4::Load(g.desiredVelocity) - (fVel1Dotn + fVel2Dotn)) * fJac;

  Rows& fr = frictions_[static_cast<size_t>(block)];
  LinearRows& flin = frictionLinear_[static_cast<size_t>(block)];
  putGeometry(fr, flin, fr1, fr2, fAngularA, fAngularB, f1, f2);
  (zero + fVelocityImpulse).Store(fr.rhs);
  Float4::Load(g.cfmSlip).Store(fr.cfm);
  fJac.Store(fr.jacDiagABInv);
  const Float4 friction = Float4::Load(g.friction);
  (-friction).Store(fr.lowerLimit);
  // The bare friction coefficient serves as the limit at this stage; friction_ keeps a copy for
  // each lane.
  friction.Store(fr.upperLimit);
  zero.Store(fr.appliedImpulse);
  fJac.StoreInverseDouble(fr.inverseJacDiag);

  const unsigned bodiesA = hasA.MaskBits();
  const unsigned bodiesB = hasB.MaskBits();
  BlockInfo& contactInfo = contactInfo_[static_cast<size_t>(block)];
  BlockInfo& frictionInfo = frictionInfo_[static_cast<size_t>(block)];
  for (int lane = 0; lane < kLanes; ++lane) {
    // The stores above wrote four columns, but only lanes with a point get slots, origin and warm
    // start. Lanes set up alone fill in their own afterwards.
    if ((lanes >> lane & 1u) == 0) continue;
    const size_t at = static_cast<size_t>(block) * kLanes + static_cast<size_t>(lane);
    rhsPenetration_[at] = rhsPenetration[lane];
    appliedPushImpulse_[at] = 0.f;
    friction_[at] = g.friction[lane];
    contactOrigin_[static_cast<size_t>(block)].point[lane] = g.point[lane];
    r.bodyA[lane] = fr.bodyA[lane] = g.slotA[lane];
    r.bodyB[lane] = fr.bodyB[lane] = g.slotB[lane];
    // A kinematic body has a state but sits in slot 0, so it takes no impulse.
    if (warmStart && (bodiesA >> lane & 1u) != 0 && g.slotA[lane] != 0) {
      ApplyImpulse(g.slotA[lane], lane, Column(lin.pushA, lane), Column(r.angularComponentA, lane),
                   r.appliedImpulse[lane]);
    }
    if (warmStart && (bodiesB >> lane & 1u) != 0 && g.slotB[lane] != 0) {
      // The negated axis and the negated impulse cancel, so B moves along its own normal. The form
      // repeats the scalar code's.
      ApplyImpulse(g.slotB[lane], lane, -Column(lin.contactNormal2, lane) * Column(g.pushFactorB, lane),
                   -Column(r.angularComponentB, lane), -r.appliedImpulse[lane]);
    }
  }
  contactInfo.lanes |= lanes;
  // A contact row acts along a normal, so it counts as linear without being tested.
  contactInfo.linear = true;
  frictionInfo.lanes |= lanes;
  frictionInfo.linear = true;
}

// btSequentialImpulseConstraintSolver::setupContactConstraint, warm start included.
void ImpulseSolver::SetUpContactRow(int lane, int block, btManifoldPoint& cp, const BodyState& a, const BodyState& b,
                                    int slotA, int slotB, const btVector3& relPos1, const btVector3& relPos2,
                                    float& relaxation) {
  const btContactSolverInfo& info = *info_;
  const btRigidBody* rb0 = a.body;
  const btRigidBody* rb1 = b.body;
  relaxation = info.m_sor;
  const btScalar invTimeStep = btScalar(1) / info.m_timeStep;
  btScalar cfm = info.m_globalCfm;
  btScalar erp = info.m_erp2;
  if ((cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_CFM) ||
      (cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_ERP)) {
    // Each of the two values replaces the global one separately. A point with either flag does not
    // have its stiffness and damping looked at.
    if (cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_CFM) cfm = cp.m_contactCFM;
    if (cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_ERP) erp = cp.m_contactERP;
  } else if (cp.m_contactPointFlags & BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING) {
    // Turns a spring and damper into cfm and erp. With a step of 0.02, stiffness 1000 and damping
    // 30 the denominator is 20 + 30 = 50, the cfm 0.02 and the erp 0.4.
    btScalar denom = info.m_timeStep * cp.m_combinedContactStiffness1 + cp.m_combinedContactDamping1;
    // Keeps a point with neither stiffness nor damping from dividing by zero.
    if (denom < SIMD_EPSILON) denom = SIMD_EPSILON;
    cfm = btScalar(1) / denom;
    erp = (info.m_timeStep * cp.m_combinedContactStiffness1) / denom;
  }
  // Applies to whichever cfm was chosen above: the 0.02 of the example becomes 1 at a step of
  // 0.02.
  cfm *= invTimeStep;

  const btVector3 zero(0, 0, 0);
  const btVector3 torqueAxis0 = relPos1.cross(cp.m_normalWorldOnB);
  // Matrix times arm first, then the angular factor per axis. ConvertPoints keeps the same order,
  // so both paths round alike.
  const btVector3 angularA = rb0 ? rb0->getInvInertiaTensorWorld() * torqueAxis0 * rb0->getAngularFactor() : zero;
  const btVector3 torqueAxis1 = relPos2.cross(cp.m_normalWorldOnB);
  const btVector3 angularB = rb1 ? rb1->getInvInertiaTensorWorld() * -torqueAxis1 * rb1->getAngularFactor() : zero;
  btScalar denom0 = 0.f;
  btScalar denom1 = 0.f;
  if (rb0) denom0 = rb0->getInvMass() + cp.m_normalWorldOnB.dot(angularA.cross(relPos1));
  if (rb1) denom1 = rb1->getInvMass() + cp.m_normalWorldOnB.dot((-angularB).cross(relPos2));
  const btScalar jac = relaxation / (denom0 + denom1 + cfm);

  const btVector3 n1 = rb0 ? cp.m_normalWorldOnB : zero;
  const btVector3 r1 = rb0 ? torqueAxis0 : zero;
  const btVector3 n2 = rb1 ? -cp.m_normalWorldOnB : zero;
  const btVector3 r2 = rb1 ? -torqueAxis1 : zero;

  btScalar restitution = 0.f;
  const btScalar penetration = cp.getDistance() + info.m_linearSlop;
  {
    // Read from the body itself, which keeps its velocity from before the solve until WriteBack.
    const btVector3 vel1 = rb0 ? rb0->getVelocityInLocalPoint(relPos1) : zero;
    const btVector3 vel2 = rb1 ? rb1->getVelocityInLocalPoint(relPos2) : zero;
    const btScalar relVel = cp.m_normalWorldOnB.dot(vel1 - vel2);
    // btSequentialImpulseConstraintSolver::restitutionCurve
    restitution = btFabs(relVel) < info.m_restitutionVelocityThreshold ? 0 : cp.m_combinedRestitution * -relVel;
    if (restitution <= btScalar(0.)) restitution = 0.f;
  }

  btScalar applied = 0.f;
  if (info.m_solverMode & SOLVER_USE_WARMSTARTING) {
    applied = cp.m_appliedImpulse * info.m_warmstartingFactor;
    // Goes into velocities_ and not into a or b, so the velocities read for the row below do not
    // include it.
    if (rb0 && slotA != 0) ApplyImpulse(slotA, lane, n1 * a.invMass, angularA, applied);
    if (rb1 && slotB != 0) ApplyImpulse(slotB, lane, -n2 * b.invMass, -angularB, -applied);
  }

  const btVector3 externalForceA = a.body ? a.externalForceImpulse : zero;
  const btVector3 externalTorqueA = a.body ? a.externalTorqueImpulse : zero;
  const btVector3 externalForceB = b.body ? b.externalForceImpulse : zero;
  const btVector3 externalTorqueB = b.body ? b.externalTorqueImpulse : zero;
  // Projects the velocity after external impulses on the row. The sides without a body have zero
  // axes and add nothing.
  const btScalar vel1Dotn = n1.dot(a.linearVelocity + externalForceA) + r1.dot(a.angularVelocity + externalTorqueA);
  const btScalar vel2Dotn = n2.dot(b.linearVelocity + externalForceB) + r2.dot(b.angularVelocity + externalTorqueB);
  const btScalar relVel = vel1Dotn + vel2Dotn;
  btScalar positionalError = 0.f;
  btScalar velocityError = restitution - relVel;
  // Either the gap slows the velocity target or the overlap adds a positional push, not both.
  if (penetration > 0) {
    positionalError = 0;
    velocityError -= penetration * invTimeStep;
  } else {
    positionalError = -penetration * erp * invTimeStep;
  }
  const btScalar penetrationImpulse = positionalError * jac;
  const btScalar velocityImpulse = velocityError * jac;

  Rows& r = contacts_[static_cast<size_t>(block)];
  LinearRows& lin = contactLinear_[static_cast<size_t>(block)];
  const size_t at = static_cast<size_t>(block) * kLanes + static_cast<size_t>(lane);
  // The shallow or unsplit case keeps both parts in one impulse. The deep one leaves the
  // positional part to the separate push that ends up in the transform only.
  if (!info.m_splitImpulse || penetration > info.m_splitImpulsePenetrationThreshold) {
    r.rhs[lane] = penetrationImpulse + velocityImpulse;
    rhsPenetration_[at] = 0.f;
  } else {
    r.rhs[lane] = velocityImpulse;
    rhsPenetration_[at] = penetrationImpulse;
  }
  appliedPushImpulse_[at] = 0.f;
  PutContactGeometry(r, lin, contactInfo_[static_cast<size_t>(block)], lane, {r1, r2, angularA, angularB, n1, n2},
                     a, b, slotA, slotB);
  r.cfm[lane] = cfm * jac;
  r.jacDiagABInv[lane] = jac;
  r.lowerLimit[lane] = 0;
  r.upperLimit[lane] = 1e10f;
  // Starts from the impulse already given to the velocities. At zero, the solver could not take
  // back a warm start that was too strong.
  r.appliedImpulse[lane] = applied;
  r.inverseJacDiag[lane] = 1. / jac;
  // The pointer is used again in WriteBack, so the manifold must keep its points in place until
  // then.
  contactOrigin_[static_cast<size_t>(block)].point[lane] = &cp;
}

// What a contact or friction row of one lane holds of its geometry: the rows are alike there.
void ImpulseSolver::PutContactGeometry(Rows& r, LinearRows& lin, BlockInfo& info, int lane, const RowGeometry& g,
                                       const BodyState& a, const BodyState& b, int slotA, int slotB) {
  Put(r.relpos1CrossNormal, lane, g.relpos1CrossNormal);
  Put(r.relpos2CrossNormal, lane, g.relpos2CrossNormal);
  Put(r.angularComponentA, lane, g.angularComponentA);
  Put(r.angularComponentB, lane, g.angularComponentB);
  r.bodyA[lane] = slotA;
  r.bodyB[lane] = slotB;
  Put(lin.contactNormal1, lane, g.contactNormal1);
  Put(lin.contactNormal2, lane, g.contactNormal2);
  // The push a unit impulse gives: the axis times the per-axis inverse mass, which already has the
  // linear factor in it.
  Put(lin.pushA, lane, g.contactNormal1 * a.invMass);
  Put(lin.pushB, lane, g.contactNormal2 * b.invMass);
  // Marks the lane as used, for contacts in contactInfo_ and for friction in frictionInfo_.
  info.lanes |= 1u << lane;
  info.linear = true;
}

// btSequentialImpulseConstraintSolver::setupFrictionConstraint.
void ImpulseSolver::SetUpFrictionRow(int lane, int block, const btVector3& normalAxis, btManifoldPoint& cp,
                                     const BodyState& a, const BodyState& b, int slotA, int slotB,
                                     const btVector3& relPos1, const btVector3& relPos2, float relaxation,
                                     float desiredVelocity, float cfmSlip) {
  const btRigidBody* body0 = a.body;
  const btRigidBody* body1 = b.body;
  const btVector3 zero(0, 0, 0);
  // The parts of a side without a body stay zero, so that side adds neither mass nor velocity to
  // the row.
  btVector3 n1 = zero, r1 = zero, angularA = zero;
  btVector3 n2 = zero, r2 = zero, angularB = zero;
  if (body0) {
    n1 = normalAxis;
    r1 = relPos1.cross(n1);
    angularA = body0->getInvInertiaTensorWorld() * r1 * body0->getAngularFactor();
  }
  if (body1) {
    n2 = -normalAxis;
    // Crossing with the negated axis already gives B's torque the right sign, so it is not negated
    // again as in the contact row.
    r2 = relPos2.cross(n2);
    angularB = body1->getInvInertiaTensorWorld() * r2 * body1->getAngularFactor();
  }
  btScalar denom0 = 0.f;
  btScalar denom1 = 0.f;
  if (body0) denom0 = body0->getInvMass() + normalAxis.dot(angularA.cross(relPos1));
  if (body1) denom1 = body1->getInvMass() + normalAxis.dot((-angularB).cross(relPos2));
  const btScalar jac = relaxation / (denom0 + denom1);

  // The external torque impulse is left out here, in agreement with ConvertPoints.
  const btScalar vel1Dotn =
      n1.dot(body0 ? a.linearVelocity + a.externalForceImpulse : zero) + r1.dot(body0 ? a.angularVelocity : zero);
  const btScalar vel2Dotn =
      n2.dot(body1 ? b.linearVelocity + b.externalForceImpulse : zero) + r2.dot(body1 ? b.angularVelocity : zero);
  const btScalar relVel = vel1Dotn + vel2Dotn;
  const btScalar velocityError = desiredVelocity - relVel;
  const btScalar velocityImpulse = velocityError * jac;
  btScalar penetrationImpulse = btScalar(0);
  // An anchored point is also drawn back towards where it stuck. A drift of 0.01 along the axis
  // with an ERP of 0.2 and a step of 0.02 gives a speed of -0.1.
  if (cp.m_contactPointFlags & BT_CONTACT_FLAG_FRICTION_ANCHOR) {
    const btScalar distance = (cp.getPositionWorldOnA() - cp.getPositionWorldOnB()).dot(normalAxis);
    const btScalar positionalError = -distance * info_->m_frictionERP / info_->m_timeStep;
    penetrationImpulse = positionalError * jac;
  }

  Rows& r = frictions_[static_cast<size_t>(block)];
  LinearRows& lin = frictionLinear_[static_cast<size_t>(block)];
  PutContactGeometry(r, lin, frictionInfo_[static_cast<size_t>(block)], lane, {r1, r2, angularA, angularB, n1, n2},
                     a, b, slotA, slotB);
  r.rhs[lane] = penetrationImpulse + velocityImpulse;
  r.cfm[lane] = cfmSlip;
  r.jacDiagABInv[lane] = jac;
  r.lowerLimit[lane] = -cp.m_combinedFriction;
  r.upperLimit[lane] = cp.m_combinedFriction;
  // Friction starts from zero even when contacts are warm started.
  r.appliedImpulse[lane] = 0.f;
  r.inverseJacDiag[lane] = 1. / jac;
  friction_[static_cast<size_t>(block) * kLanes + static_cast<size_t>(lane)] = cp.m_combinedFriction;
}

// btSolverBody::internalApplyImpulse on a lane's slot.
void ImpulseSolver::ApplyImpulse(int slot, int lane, const btVector3& linearComponent,
                                 const btVector3& angularComponent, float impulse) {
  // Callers pass only the slots of moving bodies, so slot 0 keeps its zero change.
  const BodyState& s = lanes_[lane].bodies[static_cast<size_t>(slot)];
  Velocities& v = velocities_[static_cast<size_t>(slot)];
  // The component already holds the inverse mass, so the product is a velocity. A component of 0.5
  // and an impulse of 4 add 2 on an axis with factor 1.
  const btVector3 linear = Column(v.linear, lane) + linearComponent * impulse * s.linearFactor;
  const btVector3 angular = Column(v.angular, lane) + angularComponent * (impulse * s.angularFactor);
  Put(v.linear, lane, linear);
  Put(v.angular, lane, angular);
}

// A block whose lanes all act on the same two slots is solved four rows at once. Lanes
// without a row take those slots too: their impulse is zero and their rows are cleared to
// zeros, so they change nothing.
void ImpulseSolver::MarkBlocks(std::vector<Rows>& rows, std::vector<LinearRows>& linear,
                               std::vector<BlockInfo>& infos) {
  for (size_t i = 0; i < rows.size(); ++i) {
    Rows& r = rows[i];
    // Rows keep the numbers of earlier solves, and wide conversion also writes idle columns. Both
    // are removed here before anything iterates over the block.
    if (infos[i].lanes != (1u << kLanes) - 1) ClearAbsentLanes(r, linear[i], infos[i].lanes);
    // Lanes without a row hold slot 0 on both sides by now, which counts as separate.
    const unsigned present = infos[i].lanes;
    const int first = present != 0 ? std::countr_zero(present) : 0;
    const int slotA = r.bodyA[first];
    const int slotB = r.bodyB[first];
    // Bit i is set if lane i acts on the same two slots as the first lane present.
    const unsigned same = Float4::EqualLanes(r.bodyA, slotA) & Float4::EqualLanes(r.bodyB, slotB);
    // Judged over the lanes present only: A slots 2, 0, 2, 2 with lane 1 absent still count as
    // uniform if B agrees too.
    infos[i].uniform = present != 0 && (present & ~same) == 0;
    // False if some lane has the same moving body on both sides. Slot 0 on both sides is allowed,
    // since it does not move.
    infos[i].separateBodies = (Float4::EqualLanes(r.bodyA, r.bodyB) & ~Float4::EqualLanes(r.bodyA, 0)) == 0;
    if (!infos[i].uniform) continue;
    for (int lane = 0; lane < kLanes; ++lane) {
      // Gives absent lanes the shared slots, so the block can be handled as one pair of slots
      // without a mask.
      r.bodyA[lane] = slotA;
      r.bodyB[lane] = slotB;
    }
  }
}

// Runs of uniform blocks on the same two different slots; any other block on its own.
void ImpulseSolver::FindJointRuns() {
  jointRuns_.clear();
  const int blocks = static_cast<int>(joints_.size());
  for (int begin = 0; begin < blocks;) {
    const Rows& first = joints_[static_cast<size_t>(begin)];
    const auto shares = [&](int b) {
      const Rows& r = joints_[static_cast<size_t>(b)];
      // Lane 0 can speak for the block because MarkBlocks gave the lanes of a uniform block the
      // same slots.
      return jointInfo_[static_cast<size_t>(b)].uniform && r.bodyA[0] == first.bodyA[0] && r.bodyB[0] == first.bodyB[0];
    };
    if (!shares(begin) || first.bodyA[0] == first.bodyB[0]) {
      // An end of -1 marks a block that stands alone, because its lanes differ or both its sides
      // are the same slot.
      jointRuns_.emplace_back(begin, -1);
      ++begin;
      continue;
    }
    int end = begin + 1;
    while (end < blocks && shares(end)) ++end;
    // The end is one past the last block. Blocks 0 to 5 on slots 1 and 2, then 6 to 8 on slots 2
    // and 3, give the runs (0, 6) and (6, 9).
    jointRuns_.emplace_back(begin, end);
    begin = end;
  }
}

// Every field of the lanes not in present, four lanes of a field in one masked store.
void ImpulseSolver::ClearAbsentLanes(Rows& r, LinearRows& lin, unsigned present) {
  const Float4 keep = Float4::LaneMask(present);
  const Float4 zero(0.f);
  // A bitwise choice, so lanes that have a row keep their exact values.
  const auto clear = [&](float* lanes) { Float4::Select(keep, Float4::Load(lanes), zero).Store(lanes); };
  for (float(*v)[3][4] : {&r.relpos1CrossNormal, &r.relpos2CrossNormal, &r.angularComponentA, &r.angularComponentB,
                          &lin.contactNormal1, &lin.contactNormal2, &lin.pushA, &lin.pushB}) {
    for (float* axis : *v) clear(axis);
  }
  for (float* f : {r.rhs, r.cfm, r.jacDiagABInv, r.lowerLimit, r.upperLimit, r.appliedImpulse}) clear(f);
  // The inverse diagonal is double and the slots are integers, so the float store above does not
  // fit them.
  for (int lane = 0; lane < kLanes; ++lane) {
    if ((present >> lane & 1u) != 0) continue;
    r.inverseJacDiag[lane] = 0;
    r.bodyA[lane] = r.bodyB[lane] = 0;
  }
}

// btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish: contacts, joints, bodies.
void ImpulseSolver::WriteBack() {
  const btContactSolverInfo& info = *info_;
  const btScalar h = info.m_timeStep;
  for (int lane = 0; lane < laneCount_; ++lane) {
    Lane& l = lanes_[lane];
    // Without warm starting nobody reads these impulses in the next solve, so the points are left
    // as they are.
    if (info.m_solverMode & SOLVER_USE_WARMSTARTING) {
      for (int m = 0; m < l.island.manifoldCount; ++m) {
        const int begin = contactBlockStart_[static_cast<size_t>(m)];
        const int points = l.pointCounts[static_cast<size_t>(m)];
        // The lane's points fill the front of the manifold's range, so the count ends the loop
        // before blocks that only other lanes use.
        for (int k = begin; k < begin + points; ++k) {
          btManifoldPoint* pt = contactOrigin_[static_cast<size_t>(k)].point[lane];
          pt->m_appliedImpulse = contacts_[static_cast<size_t>(k)].appliedImpulse[lane];
          pt->m_appliedImpulseLateral1 = frictions_[static_cast<size_t>(k)].appliedImpulse[lane];
        }
      }
    }
    for (int c = 0; c < l.island.constraintCount; ++c) {
      btTypedConstraint* constr = l.island.constraints[c];
      const int begin = jointBlockStart_[static_cast<size_t>(c)];
      const int rows = l.rowCounts[static_cast<size_t>(c)];
      for (int k = begin; k < begin + rows; ++k) {
        const Rows& r = joints_[static_cast<size_t>(k)];
        const LinearRows& lin = jointLinear_[static_cast<size_t>(k)];
        const btScalar applied = r.appliedImpulse[lane];
        if (btJointFeedback* fb = constr->getJointFeedback()) {
          const btRigidBody& rbA = constr->getRigidBodyA();
          const btRigidBody& rbB = constr->getRigidBodyB();
          // Impulse over time step is force, added up over the constraint's rows. An impulse of
          // 0.5 at a step of 0.02 is a force of 25 along the axis.
          fb->m_appliedForceBodyA += Column(lin.contactNormal1, lane) * applied * rbA.getLinearFactor() / h;
          fb->m_appliedForceBodyB += Column(lin.contactNormal2, lane) * applied * rbB.getLinearFactor() / h;
          fb->m_appliedTorqueBodyA += Column(r.relpos1CrossNormal, lane) * rbA.getAngularFactor() * applied / h;
          fb->m_appliedTorqueBodyB += Column(r.relpos2CrossNormal, lane) * rbB.getAngularFactor() * applied / h;
        }
        // Set once for each row, so the constraint ends up with the impulse of its last one.
        constr->internalSetAppliedImpulse(applied);
        // One row at the threshold breaks the constraint. It stays in the list, and CountJointRows
        // gives it no rows in the next solve.
        if (btFabs(applied) >= constr->getBreakingImpulseThreshold()) constr->setEnabled(false);
      }
    }
    // Starts at 1 because slot 0 has no body to write to.
    for (size_t slot = 1; slot < l.bodies.size(); ++slot) {
      BodyState& s = l.bodies[slot];
      const Velocities& v = velocities_[slot];
      s.linearVelocity += Column(v.linear, lane);
      s.angularVelocity += Column(v.angular, lane);
      // The external impulses were kept apart during the solve and join the velocity only now; the
      // force of the step would be lost without them.
      s.body->setLinearVelocity(s.linearVelocity + s.externalForceImpulse);
      s.body->setAngularVelocity(s.angularVelocity + s.externalTorqueImpulse);
      // Bullet writes every body's transform back; one that no push moved holds it already.
      if (info.m_splitImpulse) {
        const btVector3 push = Column(pushTurn_[slot].linear, lane);
        const btVector3 turn = Column(pushTurn_[slot].angular, lane);
        if (push[0] != 0.f || push[1] != 0 || push[2] != 0 || turn[0] != 0.f || turn[1] != 0 || turn[2] != 0) {
          btTransform moved;
          // The push from split impulses moves the transform but not the velocity, so pushing
          // bodies out of overlap does not fling them apart. The turn is scaled down by its own
          // factor first.
          btTransformUtil::integrateTransform(s.worldTransform, push, turn * info.m_splitImpulseTurnErp, h, moved);
          s.body->setWorldTransform(moved);
        }
      }
      // Frees the id again, so a body left out of the next solve cannot be mistaken for the owner
      // of a slot.
      s.body->setCompanionId(-1);
    }
  }
}

}  // namespace tumble
