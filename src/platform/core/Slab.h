#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tumble {

// Slots of one size in blocks, handed out in order, so objects made one after another lie side
// by side; returned slots are used again first. Memory goes back only when the slab goes.
// Slots are aligned as operator new aligns (alignof(std::max_align_t)).
class Slab {
 public:
  explicit Slab(size_t slotBytes);
  Slab(const Slab&) = delete;
  Slab& operator=(const Slab&) = delete;

  void* Allocate();
  void Free(void* slot);

 private:
  static constexpr size_t kSlotsPerBlock = 256;

  size_t slotBytes_;
  std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
  std::vector<void*> free_;
  size_t usedInLastBlock_ = kSlotsPerBlock;
};

}  // namespace tumble
