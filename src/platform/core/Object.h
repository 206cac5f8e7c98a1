#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tumble {

// A generational handle: the slot is reused after a destroy, the generation is not, so a
// stale handle never aliases a newer object.
struct ObjectHandle {
  uint32_t slot = 0;
  uint32_t generation = 0;

  bool operator==(const ObjectHandle&) const = default;
};

// Base of everything a scene owns and game code refers to: game objects and components.
// The handle table tells whether an object still lives without touching its memory.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectHandle handle() const { return handle_; }
  static bool IsAlive(ObjectHandle h);

 private:
  ObjectHandle handle_;
};

}  // namespace tumble
