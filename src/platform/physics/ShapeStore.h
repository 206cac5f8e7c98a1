#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "platform/core/Slab.h"

class btCollisionShape;

namespace tumble {

// Memory for a world's collider shapes, side by side in the order they are made, for the same
// reason as ObjectStore: the bounds update and the narrow phase read every shape every step.
// One slot fits each of the engine's primitive shapes; a Handle with no store owns a shape
// made on the heap (compound shapes).
class ShapeStore {
 public:
  static constexpr size_t kSlotBytes = 128;

  struct Deleter {
    ShapeStore* store = nullptr;
    void operator()(btCollisionShape* shape) const;
  };
  using Handle = std::unique_ptr<btCollisionShape, Deleter>;

  ShapeStore() : slab_(kSlotBytes) {}
  ShapeStore(const ShapeStore&) = delete;
  ShapeStore& operator=(const ShapeStore&) = delete;

  template <class T, class... Args>
  Handle Make(Args&&... args) {
    static_assert(sizeof(T) <= kSlotBytes && alignof(T) <= alignof(std::max_align_t), "a shape too big for a slot");
    return Handle(::new (Allocate()) T(std::forward<Args>(args)...), Deleter{this});
  }

  // Takes over a shape made on the heap.
  template <class T>
  static Handle Adopt(std::unique_ptr<T> shape) {
    return Handle(shape.release(), Deleter{nullptr});
  }

 private:
  void* Allocate() { return slab_.Allocate(); }
  void Free(btCollisionShape* shape);

  Slab slab_;
};

}  // namespace tumble
