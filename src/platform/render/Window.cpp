/*
 * Opens an SDL window with an OpenGL context and reads its picture back. The constructor tries
 * with multisampling and then without, and undoes each finished step before it throws, so an
 * existing Window has both a window and a current context. Reading pixels and swapping buffers
 * rely on that context.
 */
#include "platform/render/Window.h"

#include <SDL.h>

#include <stdexcept>

#include "platform/render/GlApi.h"

namespace tumble {

namespace {

// SDL uses these attributes when it creates the window and context, so they must be set before
// both. The reset drops what an earlier attempt asked for.
void RequestContext(int samples) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl::kMajorVersion);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl::kMinorVersion);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gl::kEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, gl::kEs ? 0 : SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

}  // namespace

Window::Window(const WindowSettings& settings) {
  // SDL counts subsystem starts, so each failure below and the destructor pair this with one quit.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(std::string("Window: cannot start SDL video: ") + SDL_GetError());
  }
  // With high DPI allowed, the drawable can hold more pixels than the window's size says, such as
  // 1600 by 1200 for 800 by 600.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;

  // Multisampling is a nicety: drivers without it still get a window.
  for (int samples : {settings.msaaSamples, 0}) {
    RequestContext(samples);
    window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                              settings.height, flags);
    if (window != nullptr) {
      context = SDL_GL_CreateContext(window);
      if (context != nullptr) {
        msaaSamples = samples;
        break;
      }
      // The retry needs a fresh window, as the pixel format is fixed when a window is created.
      SDL_DestroyWindow(window);
      window = nullptr;
    }
    if (samples == 0) break;
  }
  if (context == nullptr) {
    // Copied before shutting down, since later SDL calls may replace the error text.
    const std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error(std::string("Window: cannot create an OpenGL ") + (gl::kEs ? "ES 3.0" : "3.3 core") +
                             " window: " + reason);
  }
  SDL_GL_MakeCurrent(window, context);
  // Versions compare as major times ten plus minor, so 3.3 counts as 33.
  if (gl::ContextVersion() < gl::kMajorVersion * 10 + gl::kMinorVersion) {
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("Window: the driver offers OpenGL below 3.3");
  }
  SetVsync(settings.vsync);
}

Window::~Window() {
  // Torn down in the reverse of the order of creation.
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window); }

// Where the driver refuses the adaptive interval of -1, the call returns non-zero and plain vsync,
// 1, is set instead; disabling goes straight to 0.
void Window::SetVsync(bool enabled) {
  if (gl::kInBrowser) return;
  // Adaptive vsync first (a late frame tears instead of waiting a whole refresh).
  if (!enabled || SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(enabled ? 1 : 0);
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window, title.c_str()); }

// In window units, which the drawable's pixels may outnumber.
ScreenSize Window::Size() const {
  ScreenSize size;
  SDL_GetWindowSize(window, &size.width, &size.height);
  return size;
}

ScreenSize Window::DrawableSize() const {
  ScreenSize size;
  SDL_GL_GetDrawableSize(window, &size.width, &size.height);
  return size;
}

// Call it after drawing and before SwapBuffers, as the back buffer's contents are undefined after
// a swap.
RgbaImage Window::ReadPixels() const {
  const ScreenSize size = DrawableSize();
  RgbaImage image(size.width, size.height);
  // Reads from the window even if another framebuffer was bound for reading, and leaves the
  // window's bound.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // Rows are packed without padding, matching the layout of RgbaImage.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  // GL's rows start at the bottom.
  image.FlipRows();
  return image;
}

bool Window::SavePng(const std::string& path, std::string* error) const { return ReadPixels().WritePng(path, error); }

}  // namespace tumble
