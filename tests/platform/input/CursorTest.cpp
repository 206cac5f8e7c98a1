#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/Cursor.h"

namespace tumble {
namespace {

// Headless there is no cursor: requests are kept for game code to read and SDL is left alone.
TEST(InputCursorHeadless, RecordsRequestsWithoutTouchingSdl) {
  struct Case {
    const char* name;
    bool startDummyVideo;
  };
  for (const Case c : {Case{"no video at all", false}, Case{"dummy video driver", true}}) {
    SCOPED_TRACE(c.name);
    if (c.startDummyVideo) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    EXPECT_FALSE(Cursor::HasCursor());
    Cursor::SetLockState(CursorLockMode::Locked);
    Cursor::SetVisible(false);
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
    EXPECT_FALSE(Cursor::visible());
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
    Cursor::SetLockState(CursorLockMode::None);
    Cursor::SetVisible(true);
    if (c.startDummyVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

}  // namespace
}  // namespace tumble
