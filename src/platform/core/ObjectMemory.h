#pragma once

#include <cstddef>

namespace tumble {

// Where the scene objects that the per-step passes walk are allocated: game objects,
// transforms and the physics components (bodies, colliders, joints). One slab per object
// size, so the objects of one kind lie side by side in the order scenes make them. The physics
// passes visit every body, its transform and its object, every collider and every joint at
// each step; spread over the heap among names, component lists and renderers, each one was a
// cache miss, and they pushed Bullet's own data out of the cache.
//
// The classes route their operator new and delete here. Slots are reused, never returned to
// the system; scenes are made and changed on the main thread only.
class ObjectMemory {
 public:
  static void* Allocate(size_t bytes);
  static void Free(void* object, size_t bytes);
};

}  // namespace tumble

// For the classes' own operator new and delete (the sized delete gives the dynamic type's size).
#define TUMBLE_OBJECT_MEMORY                                                                     \
  static void* operator new(size_t bytes) { return ::tumble::ObjectMemory::Allocate(bytes); }   \
  static void operator delete(void* object, size_t bytes) { ::tumble::ObjectMemory::Free(object, bytes); }
