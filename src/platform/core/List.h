#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/ScriptError.h"

namespace tumble {

// A list whose indexing is checked: an index past the end throws ScriptError with the
// field's name, like a missing reference.
template <class T>
class List : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  List(const List&) = default;
  List(List&&) noexcept = default;
  // Assigning new contents keeps this list's own field name.
  List& operator=(const List& o) {
    std::vector<T>::operator=(o);
    return *this;
  }
  List& operator=(List&& o) noexcept {
    std::vector<T>::operator=(std::move(o));
    return *this;
  }
  List& operator=(std::initializer_list<T> values) {
    std::vector<T>::operator=(values);
    return *this;
  }

  // Elements that are references take the list's name too.
  void SetFieldName(const char* name) {
    field_ = name;
    if constexpr (requires(T& e) { e.SetFieldName(name); }) {
      for (T& e : *this) e.SetFieldName(name);
    }
  }

  T& operator[](size_t i) { return std::vector<T>::at(Check(i)); }
  const T& operator[](size_t i) const { return std::vector<T>::at(Check(i)); }
  int Count() const { return static_cast<int>(this->size()); }

 private:
  size_t Check(size_t i) const {
    if (i >= this->size()) {
      throw ScriptError("index " + std::to_string(i) + " is outside '" + (field_ != nullptr ? field_ : "list") +
                        "' of " + std::to_string(this->size()) + " entries");
    }
    return i;
  }

  const char* field_ = nullptr;
};

}  // namespace tumble
