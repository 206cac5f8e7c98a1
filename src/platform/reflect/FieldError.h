#pragma once

#include <stdexcept>

namespace tumble {

// A scene-data value that does not fit its field; the message says what was expected.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tumble
