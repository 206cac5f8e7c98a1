#pragma once

#include <cstddef>

namespace tumble {

// Where the physics components (bodies, colliders, joints) are allocated: one slab per object
// size, so the components of one kind lie side by side in the order scenes make them. The
// physics passes walk every body, collider and joint each step; spread over the heap among
// game objects, transforms and renderers, each one was a cache miss.
//
// The classes route their operator new and delete here. Slots are reused, never returned to
// the system; the engine runs its scenes on one thread.
class ComponentMemory {
 public:
  static void* Allocate(size_t bytes);
  static void Free(void* object, size_t bytes);
};

}  // namespace tumble

// For the classes' own operator new and delete (the sized delete gives the dynamic type's size).
#define TUMBLE_PHYSICS_COMPONENT_MEMORY                                                             \
  static void* operator new(size_t bytes) { return ::tumble::ComponentMemory::Allocate(bytes); }   \
  static void operator delete(void* object, size_t bytes) { ::tumble::ComponentMemory::Free(object, bytes); }
