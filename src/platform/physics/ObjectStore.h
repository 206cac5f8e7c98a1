#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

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

  ObjectStore() = default;
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  template <class... Args>
  Handle Make(Args&&... args) {
    return Handle(::new (Allocate()) T(std::forward<Args>(args)...), Deleter{this});
  }

 private:
  static constexpr int kSlotsPerBlock = 256;
  struct alignas(T) Slot {
    unsigned char bytes[sizeof(T)];
  };

  void* Allocate() {
    if (!free_.empty()) {
      Slot* slot = free_.back();
      free_.pop_back();
      return slot;
    }
    if (usedInLastBlock_ == kSlotsPerBlock) {
      blocks_.push_back(std::make_unique<Slot[]>(kSlotsPerBlock));
      usedInLastBlock_ = 0;
    }
    return &blocks_.back()[usedInLastBlock_++];
  }

  void Free(T* object) {
    object->~T();
    free_.push_back(reinterpret_cast<Slot*>(object));
  }

  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::vector<Slot*> free_;  // returned slots, used again before fresh ones
  int usedInLastBlock_ = kSlotsPerBlock;
};

}  // namespace tumble
