#pragma once

#include <stdexcept>

namespace tumble {

// An input map or input script that cannot be used. The message reads
// "<file>: <JSON path>: expected <what>" (or "<file>:<line>:<column>: ..." for a syntax
// error), so one line tells the author where to look and what to write.
class InputLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tumble
