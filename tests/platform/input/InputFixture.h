/*
 * Gives input tests a shared base that loads the real input map before each test and resets input
 * state after it. A test queues its input and then calls Frames, which runs that many updates of
 * 1/60 s. The PrintTo overloads let gtest show readable values when a check fails.
 */
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/core/Debug.h"
#include "platform/input/Input.h"

namespace tumble {

inline void PrintTo(const Vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }

inline void PrintTo(const PointerEvent& e, std::ostream* os) {
  // Indexed by the numeric value of e.type, so the names must stay in the order of the enum's
  // values.
  static const char* const kTypes[] = {"Down", "Move", "Up"};
  *os << "{id " << e.id << " " << kTypes[static_cast<int>(e.type)] << " at " << e.x << ", " << e.y << "}";
}

// Every test starts from the real assets/input.json with nothing held, on a 1280 x 720
// screen, and an empty log.
class InputFixture : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  static std::string RealMapPath() { return std::string(TUMBLE_SOURCE_DIR) + "/assets/input.json"; }

  void SetUp() override {
    Debug::SetEcho(false);
    Debug::ClearCapture();
    Input::LoadMap(RealMapPath());
    Input::SetScreenSize(1280, 720);
  }

  void TearDown() override {
    Input::Reset();
    Debug::SetEcho(true);
  }

  static void Frames(int count) {
    for (int i = 0; i < count; ++i) Input::Update(kDt);
  }
};

}  // namespace tumble
