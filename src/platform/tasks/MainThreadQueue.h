#pragma once

#include <cstddef>
#include <functional>

namespace tumble {

// Work that another thread (an ad SDK's callbacks) hands to the main thread. Post may be
// called from any thread; the frame runs what was posted once, on the main thread, right
// after the due delayed calls (SceneRunner::Frame). Work posted while it runs waits for the
// next frame.
class MainThreadQueue {
 public:
  static void Post(std::function<void()> work);
  // Main thread only.
  static void RunPosted();
  static std::size_t Count();
};

}  // namespace tumble
