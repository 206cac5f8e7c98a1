#pragma once

#include <string>
#include <type_traits>

#include "platform/core/Object.h"
#include "platform/core/ScriptError.h"

namespace tumble {

// A checked reference to a scene object or component, the only way components hold one
// another. Using an unset or destroyed reference throws ScriptError with the field's name;
// the engine turns that into one log line for the running handler.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target) { Set(target); }  // NOLINT: references are assigned like pointers

  Ref(const Ref&) = default;
  Ref& operator=(T* target) {
    Set(target);
    return *this;
  }
  // Assigning another reference keeps this field's own name.
  Ref& operator=(const Ref& other) {
    target_ = other.target_;
    handle_ = other.handle_;
    return *this;
  }
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) {
    Set(other.TryGet());
  }

  // The name shown when this reference is found missing; reflection stamps field names.
  void SetFieldName(const char* name) { field_ = name; }
  const char* fieldName() const { return field_; }

  T* Get() const {
    if (target_ == nullptr) throw ScriptError(std::string("'") + Name() + "' is not set");
    if (!Object::IsAlive(handle_)) throw ScriptError(std::string("'") + Name() + "' has been destroyed");
    return target_;
  }
  T* TryGet() const { return (target_ != nullptr && Object::IsAlive(handle_)) ? target_ : nullptr; }
  // Whether the reference was set to this object, alive or not: no look-up in the handle
  // table, for callers that know the object lives.
  bool IsSetTo(const T* object) const { return target_ == object; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return TryGet() != nullptr; }
  bool operator==(const Ref& o) const { return TryGet() == o.TryGet(); }
  bool operator==(const T* p) const { return TryGet() == p; }

 private:
  void Set(T* target) {
    target_ = target;
    handle_ = target != nullptr ? static_cast<const Object*>(target)->handle() : ObjectHandle{};
  }
  const char* Name() const { return field_ != nullptr ? field_ : "reference"; }

  T* target_ = nullptr;
  ObjectHandle handle_;
  const char* field_ = nullptr;
};

}  // namespace tumble
