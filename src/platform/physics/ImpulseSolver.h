#pragma once

#include <utility>
#include <vector>

#include <BulletDynamics/ConstraintSolver/btConstraintSolver.h>
#include <BulletDynamics/ConstraintSolver/btContactSolverInfo.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "platform/physics/DriveConstraint.h"

class btCollisionObject;
class btManifoldPoint;
class btPersistentManifold;
class btRigidBody;
class btTypedConstraint;

namespace tumble {

// Bullet's sequential impulse method as btSequentialImpulseConstraintSolver runs it in its
// default mode (joint rows, then contacts, then friction limited by the contact impulses;
// warm started contacts, split impulses for deep contacts), with every product and sum as
// Bullet computes it, in a form that runs several times faster:
// - Up to kLanes islands are solved side by side, one island per lane of a SIMD register.
//   Islands share no moving body, so each lane gets exactly the numbers its island would get
//   solved alone. A row of every lane is solved at once where the lanes' rows act on the same
//   body slots (ragdolls built alike have the same rows in the same order). Where they act on
//   different slots (contacts in heaps) and three or four lanes take the row, each lane's
//   velocities are gathered from its own slots and the rows still solved at once; fewer
//   lanes' rows are solved one by one, with the same arithmetic. A joint's rows, acting on the
//   same two slots one after the other, keep those slots' velocities in registers from its
//   first row to its last. Joint rows are converted the same way: the k-th constraint of
//   every lane at once (Float4), each lane's arithmetic kept; DriveConstraints alike in the
//   lanes (or four of a lone lane's) write their rows at once too (DriveConstraint::WriteLaneRows),
//   others through getInfo2;
//   contact and friction rows from the j-th solved point of every lane's k-th manifold, each lane's
//   point and bodies gathered first (points with their own stiffness, contact parameters or
//   friction anchors are set up one lane at a time).
// - Rows are laid out lane by lane (four rows in 352 bytes, with the linear parts of rows
//   that have them in 192 more), where Bullet keeps 160 bytes a row; body velocities sit in
//   slots of four lanes (96 bytes). The working set of four ragdolls stays in the cache.
// - Kinematic and static bodies are read, never written: islands that touch the same one can
//   be solved on different threads at once. One solver belongs to one thread.
//
// Not implemented, because no collider sets them: rolling and spinning friction. Other solver
// modes are Bullet's to solve (Handles tells which).
class ImpulseSolver : public btConstraintSolver {
 public:
  static constexpr int kLanes = 4;

  // One island: its moving bodies, the constraints whose rows it solves (disabled ones are
  // only reset) and its contact manifolds, each in the order they are solved in.
  struct Island {
    btRigidBody* const* bodies = nullptr;
    int bodyCount = 0;
    btTypedConstraint* const* constraints = nullptr;
    int constraintCount = 0;
    btPersistentManifold* const* manifolds = nullptr;
    int manifoldCount = 0;
  };

  ImpulseSolver();
  ~ImpulseSolver() override;
  ImpulseSolver(const ImpulseSolver&) = delete;
  ImpulseSolver& operator=(const ImpulseSolver&) = delete;

  // Solves up to kLanes islands side by side and writes the bodies' velocities (and split
  // impulse corrections to their transforms), the contacts' impulses and the joints' feedback.
  void SolveIslands(const Island* islands, int count, const btContactSolverInfo& info);

  // The solver modes and settings this solver implements.
  static bool Handles(const btContactSolverInfo& info);

  // btConstraintSolver, for callers of Bullet's interface: the bodies as one island.
  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                      btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;
  void reset() override {}
  btConstraintSolverType getSolverType() const override { return BT_SEQUENTIAL_IMPULSE_SOLVER; }

 private:
  enum class Limits { Both, LowerOnly };

  // Four rows side by side, one of each lane; a lane without a row here holds zeros. The
  // names are those of Bullet's btSolverConstraint.
  struct alignas(16) Rows {
    float relpos1CrossNormal[3][4];
    float relpos2CrossNormal[3][4];
    float angularComponentA[3][4];
    float angularComponentB[3][4];
    float rhs[4];
    float cfm[4];
    float jacDiagABInv[4];
    float lowerLimit[4];
    float upperLimit[4];
    float appliedImpulse[4];
    double inverseJacDiag[4];  // 1 / jacDiagABInv as Bullet's residual takes it
    int bodyA[4];  // body slots; 0 is the slot of static and kinematic bodies
    int bodyB[4];
  };
  // The linear parts of four rows; the push parts are the normals times the inverse masses.
  struct alignas(16) LinearRows {
    float contactNormal1[3][4];
    float contactNormal2[3][4];
    float pushA[3][4];
    float pushB[3][4];
  };
  // The velocity changes of four bodies, one of each lane.
  struct alignas(16) Velocities {
    float linear[3][4];
    float angular[3][4];
  };
  // How each lane's row of a block is solved.
  struct BlockInfo {
    unsigned lanes = 0;    // bit i: lane i has a row here
    bool linear = false;   // some lane's row has linear parts
    bool uniform = false;  // every lane's row acts on the same two slots
    bool separateBodies = false;  // no lane's row acts on one moving body as both A and B
    int fewestIterations = 1 << 30;  // of the lanes' constraints here (joint rows only)
  };
  // The contact point each lane's contact row came from, to write the results back.
  struct Origin {
    btManifoldPoint* point[kLanes] = {};
  };

  // What Bullet's btSolverBody holds of a body besides its velocity changes.
  struct BodyState {
    btRigidBody* body = nullptr;  // a moving body; null for the fixed body
    btVector3 linearVelocity{0, 0, 0};
    btVector3 angularVelocity{0, 0, 0};
    btVector3 externalForceImpulse{0, 0, 0};
    btVector3 externalTorqueImpulse{0, 0, 0};
    btVector3 invMass{0, 0, 0};
    btVector3 linearFactor{1, 1, 1};
    btVector3 angularFactor{1, 1, 1};
    btTransform worldTransform = btTransform::getIdentity();
  };

  // A lane's island while it is solved.
  struct Lane {
    Island island;
    std::vector<BodyState> bodies;  // by slot; slot 0 is the fixed body
    std::vector<int> rowCounts;     // rows of each constraint
    std::vector<int> pointCounts;   // contact points of each manifold that are solved
    int maxIterations = 0;
    bool active = false;  // still iterating
  };

  // A row of the constraint scratch that getInfo2 fills (its rowskip is 20 floats).
  struct ScratchRow {
    float j1Linear[4];
    float j1Angular[4];
    float j2Linear[4];
    float j2Angular[4];
    float rhs;
    float cfm;
    float lower;
    float upper;
  };

  // Setup (ImpulseSolver.cpp).
  void Start(const Island* islands, int count, const btContactSolverInfo& info);
  void ConvertBodies(int lane);
  void CountJointRows(int lane);
  void CountContactPoints(int lane);
  void LayOutBlocks();
  // What a joint's rows read of one of its bodies, lane by lane.
  struct alignas(16) BodyColumns {
    float invInertia[3][3][4];
    float angularFactor[3][4];
    float linearVelocity[3][4];   // with the external force's impulse
    float angularVelocity[3][4];  // with the external torque's impulse
    float pushFactor[3][4];       // the inverse mass times the linear factor
    float invMass[4];
  };
  // The k-th constraint of every lane: what the rows read of it and of its two bodies.
  struct alignas(16) JointBodies {
    BodyColumns a;
    BodyColumns b;
    float breaking[4];
    float damping[4];
    int bodyA[4];
    int bodyB[4];
    int iterations[4];
  };
  void ConvertJoints();
  static const DriveConstraint* LaneDrive(const btTypedConstraint& constraint, const DriveConstraint* first);
  bool DrivesAlike(size_t c, const int (&rowCounts)[kLanes], const DriveConstraint* (&drives)[kLanes]) const;
  void ConvertDrives(size_t c, const int (&rowCounts)[kLanes], const DriveConstraint* const (&drives)[kLanes],
                     JointBodies& bodies);
  void ReadJoint(int lane, btTypedConstraint& constraint, int blocks, JointBodies& bodies);
  bool LoneDrivesAlike(size_t c, int lane, const DriveConstraint* (&drives)[kLanes]) const;
  void ConvertLoneDrives(size_t c, int lane, const DriveConstraint* const (&drives)[kLanes]);
  void ReadJointBodies(int lane, const btTypedConstraint& constraint, JointBodies& bodies, int column);
  void ReadJointParameters(int lane, const btTypedConstraint& constraint, JointBodies& bodies, int column);
  static void PutBody(BodyColumns& to, int lane, const btRigidBody& rb, const BodyState& s);
  void ConvertLaneRows(JointBodies& bodies, int lane, int rowCount, int firstBlock);
  void PutLaneRow(const Rows& rows, const LinearRows& linear, int k, bool hasLinear, int block, int lane,
                  const JointBodies& bodies, int from);
  static DriveConstraint::LaneRow TransposeRows(const ScratchRow* const (&s)[kLanes]);
  unsigned ConvertJointRows(const BodyColumns& a, const BodyColumns& b, const JointBodies& joint,
                            const DriveConstraint::LaneRow& in, Rows& r, LinearRows& lin);
  void MarkJointBlock(int block, unsigned lanes, unsigned linear, const JointBodies& bodies, int fewest);
  static int FewestIterations(unsigned lanes, const JointBodies& bodies);
  // The k-th solved point of every lane's manifold at once: what its rows read, lane by lane.
  struct alignas(16) ContactPoints {
    float normal[3][4];
    float relPos1[3][4];
    float relPos2[3][4];
    float frictionDir[3][4];
    float invInertiaA[3][3][4];
    float invInertiaB[3][3][4];
    float angularFactorA[3][4];
    float angularFactorB[3][4];
    float linearVelocityA[3][4];
    float linearVelocityB[3][4];
    float angularVelocityA[3][4];
    float angularVelocityB[3][4];
    float externalForceA[3][4];
    float externalForceB[3][4];
    float externalTorqueA[3][4];
    float externalTorqueB[3][4];
    float pushFactorA[3][4];  // the inverse mass times the linear factor
    float pushFactorB[3][4];
    float invMassA[4];
    float invMassB[4];
    float hasA[4];  // all bits set where the body is a rigid body (not the fixed one)
    float hasB[4];
    float distance[4];
    float restitution[4];
    float appliedImpulse[4];
    float friction[4];
    float desiredVelocity[4];
    float cfmSlip[4];
    int slotA[4];
    int slotB[4];
    btManifoldPoint* point[4];
  };
  void ConvertContacts();
  void ConvertPoint(int lane, int block, const btPersistentManifold& manifold, btManifoldPoint& cp,
                    const BodyState& a, const BodyState& b, int slotA, int slotB);
  void GatherBodies(ContactPoints& g, int lane, const BodyState& a, const BodyState& b, int slotA, int slotB);
  void GatherPoint(ContactPoints& g, int lane, const btPersistentManifold& manifold, btManifoldPoint& cp,
                   const BodyState& a, const BodyState& b);
  void ConvertPoints(const ContactPoints& g, unsigned lanes, int block);
  void SetUpContactRow(int lane, int block, btManifoldPoint& cp, const BodyState& a, const BodyState& b, int slotA,
                       int slotB, const btVector3& relPos1, const btVector3& relPos2, float& relaxation);
  void SetUpFrictionRow(int lane, int block, const btVector3& normalAxis, btManifoldPoint& cp, const BodyState& a,
                        const BodyState& b, int slotA, int slotB, const btVector3& relPos1, const btVector3& relPos2,
                        float relaxation, float desiredVelocity, float cfmSlip);
  // A contact or friction row's vectors, named as in Rows and LinearRows.
  struct RowGeometry {
    btVector3 relpos1CrossNormal;
    btVector3 relpos2CrossNormal;
    btVector3 angularComponentA;
    btVector3 angularComponentB;
    btVector3 contactNormal1;
    btVector3 contactNormal2;
  };
  static void PutContactGeometry(Rows& r, LinearRows& lin, BlockInfo& info, int lane, const RowGeometry& g,
                                 const BodyState& a, const BodyState& b, int slotA, int slotB);
  void MarkBlocks(std::vector<Rows>& rows, std::vector<LinearRows>& linear, std::vector<BlockInfo>& infos);
  void FindJointRuns();
  static void ClearAbsentLanes(Rows& r, LinearRows& lin, unsigned present);
  int SlotOf(const btCollisionObject& object) const;
  const BodyState& StateOf(int lane, const btCollisionObject& object, BodyState& kinematic) const;
  // StateOf of a static or kinematic body.
  const BodyState& StillStateOf(const btCollisionObject& object, BodyState& kinematic) const;
  bool Responds(int lane, const btCollisionObject& object) const;
  static void ReadBody(const btRigidBody& body, btScalar h, BodyState& s);
  void ApplyImpulse(int slot, int lane, const btVector3& linearComponent, const btVector3& angularComponent,
                    float impulse);

  // Iterations (ImpulseSolver_Iterations.cpp).
  void Iterate();
  void SolvePenetrations();
  bool AnyActive() const;
  unsigned ActiveLanes() const;  // bit i: lane i still iterates
  void SolveJointRows(int iteration);
  unsigned JointLanes(size_t block, unsigned active, int iteration) const;
  void SolveJointRun(int begin, int end, unsigned active, int iteration);
  void SolveContactRows();
  void SolveFrictionRows();
  template <bool kLinear, Limits kLimits>
  void SolveBlock(Rows& r, const LinearRows* l, const BlockInfo& info, unsigned lanes);
  template <bool kLinear, bool kUpper>
  void SolveGatheredBlock(Rows& r, const LinearRows* l, unsigned lanes);
  template <bool kLinear, Limits kLimits>
  void SolveLaneRow(Rows& r, const LinearRows* l, int lane);
  void SolvePenetrationLane(Rows& r, const LinearRows& l, int block, int lane, float& residual);

  // Results (ImpulseSolver.cpp).
  void WriteBack();

  const btContactSolverInfo* info_ = nullptr;
  Lane lanes_[kLanes];
  int laneCount_ = 0;
  alignas(16) float residual_[kLanes] = {};  // of the current iteration, by lane
  bool unitFactors_ = true;  // every body's linear and angular factors are 1

  std::vector<Velocities> velocities_;   // by slot
  Velocities discarded_;                 // what a gathered block's lanes must not write
  std::vector<Velocities> pushTurn_;     // split impulse velocities, by slot
  std::vector<Velocities> factors_;      // linear and angular factors, by slot (unless unitFactors_)
  // What joint rows read of the moving bodies, by slot; lanes past a lane's bodies hold what
  // an earlier solve left.
  std::vector<BodyColumns> bodyColumns_;

  std::vector<int> jointBlockStart_;     // first block of each constraint index
  std::vector<int> contactBlockStart_;   // first block of each manifold index
  std::vector<Rows> joints_;
  std::vector<LinearRows> jointLinear_;
  std::vector<BlockInfo> jointInfo_;
  std::vector<int> overrideIterations_;  // kLanes per joint block
  // Consecutive joint blocks whose every lane acts on the same two slots (a joint's rows, in
  // the rows of ragdolls built alike): begin and end blocks, end negative for a block of its own.
  std::vector<std::pair<int, int>> jointRuns_;
  std::vector<Rows> contacts_;
  std::vector<LinearRows> contactLinear_;
  std::vector<BlockInfo> contactInfo_;
  std::vector<float> rhsPenetration_;    // kLanes per contact block
  std::vector<float> appliedPushImpulse_;
  std::vector<Origin> contactOrigin_;
  std::vector<Rows> frictions_;
  std::vector<LinearRows> frictionLinear_;
  std::vector<BlockInfo> frictionInfo_;
  std::vector<float> friction_;          // kLanes per friction block: the combined friction

  std::vector<ScratchRow> scratch_[kLanes];  // by lane, as many rows as the constraint's blocks
  std::vector<ScratchRow> noRows_;           // zeros, for the lanes without the constraint
  BodyState kinematic_[kLanes][2];  // a lane's kinematic bodies of the rows being set up, as StateOf reads them
  std::vector<btRigidBody*> groupBodies_;  // for solveGroup
};

}  // namespace tumble
