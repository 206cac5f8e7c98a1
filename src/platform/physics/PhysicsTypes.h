#pragma once

namespace tumble {

// Registers the physics components with the TypeRegistry, for scene files and the inspector.
void RegisterPhysicsTypes();

}  // namespace tumble
