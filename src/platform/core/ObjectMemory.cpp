#include "platform/core/ObjectMemory.h"

#include <memory>
#include <new>
#include <vector>

#include "platform/core/Slab.h"

namespace tumble {

namespace {

struct SizedSlab {
  size_t bytes;
  std::unique_ptr<Slab> slab;
};

// A handful of sizes (one per component class), so a list is enough.
std::vector<SizedSlab>& Slabs() {
  static std::vector<SizedSlab> slabs;
  return slabs;
}

Slab& SlabFor(size_t bytes) {
  for (SizedSlab& s : Slabs()) {
    if (s.bytes == bytes) return *s.slab;
  }
  Slabs().push_back({bytes, std::make_unique<Slab>(bytes)});
  return *Slabs().back().slab;
}

}  // namespace

void* ObjectMemory::Allocate(size_t bytes) { return SlabFor(bytes).Allocate(); }

void ObjectMemory::Free(void* object, size_t bytes) {
  if (object != nullptr) SlabFor(bytes).Free(object);
}

}  // namespace tumble
