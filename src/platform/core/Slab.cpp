#include "platform/core/Slab.h"

namespace tumble {

Slab::Slab(size_t slotBytes)
    : slotBytes_((slotBytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t) * sizeof(std::max_align_t)) {}

void* Slab::Allocate() {
  if (!free_.empty()) {
    void* slot = free_.back();
    free_.pop_back();
    return slot;
  }
  const size_t unitsPerSlot = slotBytes_ / sizeof(std::max_align_t);
  if (usedInLastBlock_ == kSlotsPerBlock) {
    blocks_.push_back(std::make_unique<std::max_align_t[]>(unitsPerSlot * kSlotsPerBlock));
    usedInLastBlock_ = 0;
  }
  return blocks_.back().get() + unitsPerSlot * usedInLastBlock_++;
}

void Slab::Free(void* slot) { free_.push_back(slot); }

}  // namespace tumble
