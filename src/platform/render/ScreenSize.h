/*
 * Carries a width and a height together, both zero until set.
 */
#pragma once

namespace tumble {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

}  // namespace tumble
