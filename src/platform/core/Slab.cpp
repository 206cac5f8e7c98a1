/*
 * Hands out fixed-size slots, taking the most recently freed one first and otherwise the next of
 * the last block.
 */
#include "platform/core/Slab.h"

namespace tumble {

// Rounds up to whole lines: 100 bytes become 128.
Slab::Slab(size_t slotBytes) : slotBytes_((slotBytes + sizeof(Line) - 1) / sizeof(Line) * sizeof(Line)) {}

void* Slab::Allocate() {
  if (!free_.empty()) {
    void* slot = free_.back();
    free_.pop_back();
    return slot;
  }
  const size_t linesPerSlot = slotBytes_ / sizeof(Line);
  if (usedInLastBlock_ == kSlotsPerBlock) {
    blocks_.push_back(std::make_unique<Line[]>(linesPerSlot * kSlotsPerBlock));
    usedInLastBlock_ = 0;
  }
  return blocks_.back().get() + linesPerSlot * usedInLastBlock_++;
}

void Slab::Free(void* slot) { free_.push_back(slot); }

}  // namespace tumble
