#pragma once

#include <string>

namespace tumble {

// Numbers in messages, as std::to_chars writes a float: the fewest digits that read back
// as the same float, in fixed or scientific notation, whichever is shorter (fixed on a
// tie). The web build's libc++ has no floating-point to_chars.
class FloatText {
 public:
  static std::string Shortest(float v);
};

}  // namespace tumble
