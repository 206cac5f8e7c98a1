#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tumble {

// Slots of one size in blocks, handed out in order, so objects made one after another lie side
// by side; returned slots are used again first. Memory goes back only when the slab goes.
// Slots start on a cache line and take whole lines: the fields a per-step pass reads together
// then span as few lines as they can (a slot at any 16-byte boundary straddles one more).
class Slab {
 public:
  explicit Slab(size_t slotBytes);
  Slab(const Slab&) = delete;
  Slab& operator=(const Slab&) = delete;

  void* Allocate();
  void Free(void* slot);

 private:
  static constexpr size_t kSlotsPerBlock = 256;
  struct alignas(64) Line {
    std::byte bytes[64];
  };

  size_t slotBytes_;
  std::vector<std::unique_ptr<Line[]>> blocks_;
  std::vector<void*> free_;
  size_t usedInLastBlock_ = kSlotsPerBlock;
};

}  // namespace tumble
