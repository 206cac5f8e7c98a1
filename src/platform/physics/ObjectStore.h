#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "platform/core/Slab.h"

namespace tumble {

// Memory for a world's Bullet objects of one type (bodies, joint constraints), side by side in
// the order they are made. Every step walks all of them several times (bounds, islands,
// solver, integration, write-back); scattered over the heap among the components, each of them
// costs a cache miss on each walk. T must be complete wherever a store or a Handle is used.
template <class T>
class ObjectStore {
 public:
  struct Deleter {
    ObjectStore* store = nullptr;
    void operator()(T* object) const {
      if (object != nullptr) store->Free(object);
    }
  };
  using Handle = std::unique_ptr<T, Deleter>;

  ObjectStore() : slab_(sizeof(T)) {}
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  template <class... Args>
  Handle Make(Args&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "a slab slot is not aligned enough");
    return Handle(::new (Allocate()) T(std::forward<Args>(args)...), Deleter{this});
  }

 private:
  void* Allocate() { return slab_.Allocate(); }
  void Free(T* object) {
    object->~T();
    slab_.Free(object);
  }

  Slab slab_;
};

}  // namespace tumble
