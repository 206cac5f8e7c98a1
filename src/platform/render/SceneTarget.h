#pragma once

#include <string>

namespace tumble {

// The multisampled framebuffer the 3D view is drawn into and then resolved from into the
// window's, so multisampling is the renderer's choice, not the window's. Made on first use
// and again when the drawable's size changes; needs the GL context current.
class SceneTarget {
 public:
  SceneTarget() = default;
  ~SceneTarget();
  SceneTarget(const SceneTarget&) = delete;
  SceneTarget& operator=(const SceneTarget&) = delete;

  // False when the driver refuses such a framebuffer (said once in the log): the view then
  // goes straight to the window. samples is clamped to what the driver offers.
  bool Prepare(int width, int height, int samples);
  unsigned int framebuffer() const { return framebuffer_; }
  // Gives multisampling up for good, as when the driver will not resolve the picture.
  void Refuse(const std::string& why);

 private:
  void Release();

  unsigned int framebuffer_ = 0;
  unsigned int colorBuffer_ = 0;
  unsigned int depthBuffer_ = 0;
  int width_ = 0;
  int height_ = 0;
  int samples_ = 0;
  bool refused_ = false;
};

}  // namespace tumble
