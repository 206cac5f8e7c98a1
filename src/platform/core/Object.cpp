/*
 * Construction claims a slot in one shared table, reusing a freed slot when there is one, and
 * destruction marks it dead and gives it back.
 */
#include "platform/core/Object.h"

namespace tumble {

namespace {

// Generation 0 is never handed out, so a default handle is never alive.
struct HandleTable {
  std::vector<uint32_t> generations{0};
  std::vector<bool> alive{false};
  std::vector<uint32_t> freeSlots;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

Object::Object() {
  HandleTable& t = Table();
  uint32_t slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(t.generations.size());
    t.generations.push_back(0);
    t.alive.push_back(false);
  }
  // Raised at each claim: the first object in slot 1 gets {1, 1} and the next one there {1, 2}, so
  // the old handle stops matching.
  t.generations[slot] += 1;
  t.alive[slot] = true;
  handle_ = {slot, t.generations[slot]};
}

Object::~Object() {
  HandleTable& t = Table();
  t.alive[handle_.slot] = false;
  t.freeSlots.push_back(handle_.slot);
}

bool Object::IsAlive(ObjectHandle h) {
  const HandleTable& t = Table();
  return h.slot != 0 && h.slot < t.generations.size() && t.alive[h.slot] && t.generations[h.slot] == h.generation;
}

}  // namespace tumble
