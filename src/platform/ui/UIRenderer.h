#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/render/TextureHandle.h"

namespace tumble {

class GlRenderer;
class Scene;
class Sprite;
class Window;

// Draws a scene's canvases over the rendered 3D view, back to front, and flushes them
// at once so that what is drawn later (the inspector) lies on top. Keeps one texture
// per sprite, per label and per raw image, updated when a label rasterises anew or a raw
// image's source shows a new picture, and deleted when its owner is gone.
class UIRenderer {
 public:
  UIRenderer(Window& window, GlRenderer& renderer);
  ~UIRenderer();
  UIRenderer(const UIRenderer&) = delete;
  UIRenderer& operator=(const UIRenderer&) = delete;

  void Draw(const Scene& scene);

 private:
  struct TextTexture {
    TextureHandle texture;
    int revision = -1;
    bool used = false;
  };
  struct PictureTexture {
    TextureHandle texture;
    const void* source = nullptr;
    long revision = -1;
    bool used = false;
  };
  struct SpriteTexture {
    std::weak_ptr<const Sprite> owner;
    TextureHandle texture;
    bool used = false;
  };

  TextureHandle SpriteTextureFor(const std::shared_ptr<Sprite>& sprite);
  void ReleaseUnused();

  Window& window_;
  GlRenderer& renderer_;
  // By the label's handle, which a later label at the same address does not share.
  std::unordered_map<std::uint64_t, TextTexture> texts_;
  std::unordered_map<const Sprite*, SpriteTexture> sprites_;
  std::unordered_map<std::uint64_t, PictureTexture> pictures_;
};

}  // namespace tumble
