#pragma once

namespace tumble {

// How a physics world takes its steps. Own: the engine's list of stages (DynamicsWorld::Step)
// with the engine's solver. BulletStock: Bullet's btDiscreteDynamicsWorld::stepSimulation with
// Bullet's sequential impulse solver, as Bullet ships them, for measuring what Own gains
// (physics_bench). The game always runs Own.
enum class PhysicsStepping { Own, BulletStock };

}  // namespace tumble
