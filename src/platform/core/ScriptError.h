#pragma once

#include <stdexcept>
#include <string>

namespace tumble {

// Thrown where game code meets an unset or destroyed reference or an index past a list.
// The engine catches it around every handler it calls, logs one line naming component,
// object and what was missing, and goes on with the next handler: steps already taken
// stay done, the next pass starts afresh.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tumble
