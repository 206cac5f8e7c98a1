#pragma once

#include <string>

#include "platform/render/RgbaImage.h"
#include "platform/render/ScreenSize.h"
#include "platform/render/WindowSettings.h"

struct SDL_Window;

namespace tumble {

// The game's window and its OpenGL 3.3 core context (OpenGL ES 3.0 in the browser). It owns SDL's video subsystem
// but never reads events: the input facility polls them.
class Window {
 public:
  // Throws std::runtime_error when there is no display or no suitable GL context.
  explicit Window(const WindowSettings& settings = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void SwapBuffers();
  void SetVsync(bool enabled);
  void SetTitle(const std::string& title);
  // Window coordinates (what input events use) and the drawable's pixels; they differ
  // on high-DPI screens.
  ScreenSize Size() const;
  ScreenSize DrawableSize() const;
  // The back buffer as drawn so far this frame; call before SwapBuffers.
  RgbaImage ReadPixels() const;
  bool SavePng(const std::string& path, std::string* error = nullptr) const;

  // For the inspector's Dear ImGui backends.
  SDL_Window* NativeWindow() const { return window; }
  void* GlContext() const { return context; }
  int MsaaSamples() const { return msaaSamples; }

 private:
  SDL_Window* window = nullptr;
  void* context = nullptr;
  int msaaSamples = 0;
};

}  // namespace tumble
