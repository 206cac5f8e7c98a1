/*
 * Draws a scene's graphics as quads and caches their textures in three maps, for labels, sprites
 * and raw images. Draw first clears every used flag, then walks the graphics in the order
 * collected, marking entries and uploading pictures that changed. It ends by flushing the quads
 * and deleting the textures whose entries stayed unmarked, so a graphic missing for one frame is
 * uploaded afresh when it returns.
 */
#include "platform/ui/UIRenderer.h"

#include "platform/core/ProfileScope.h"
#include "platform/core/Scene.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace tumble {

namespace {

// Labels and raw images are keyed by their handle, which a later object at the same
// address does not share.
std::uint64_t KeyOf(ObjectHandle h) { return (static_cast<std::uint64_t>(h.slot) << 32) | h.generation; }

// Drops the textures no graphic drew this frame.
template <class Map>
void ReleaseUnusedIn(Map& textures, GlRenderer& renderer) {
  // erase returns the next entry, so the iterator is advanced by hand only for those kept.
  for (auto it = textures.begin(); it != textures.end();) {
    if (it->second.used) {
      ++it;
      continue;
    }
    renderer.DestroyTexture(it->second.texture);
    it = textures.erase(it);
  }
}

}  // namespace

UIRenderer::UIRenderer(Window& window, GlRenderer& renderer) : window_(window), renderer_(renderer) {}

// Uses renderer_, a plain reference, so the renderer must outlive this object.
UIRenderer::~UIRenderer() {
  for (auto& entry : texts_) renderer_.DestroyTexture(entry.second.texture);
  for (auto& entry : sprites_) renderer_.DestroyTexture(entry.second.texture);
  for (auto& entry : pictures_) renderer_.DestroyTexture(entry.second.texture);
}

TextureHandle UIRenderer::SpriteTextureFor(const std::shared_ptr<Sprite>& sprite) {
  // Creates an empty entry the first time a sprite is seen. Images sharing a sprite share its
  // texture.
  SpriteTexture& entry = sprites_[sprite.get()];
  // A new sprite at the address of one that is gone must not get the old picture.
  if (entry.texture && entry.owner.lock() != sprite) renderer_.DestroyTexture(entry.texture);
  if (!entry.texture) {
    entry.texture = renderer_.CreateTexture(sprite->image);
    // Held weakly, so the cache does not keep a sprite alive; once it is gone, lock() gives null
    // and no longer matches.
    entry.owner = sprite;
  }
  entry.used = true;
  return entry.texture;
}

void UIRenderer::Draw(const Scene& scene) {
  ProfileScope timed("UI");
  // Layout is in window coordinates, as pointers are; the drawable may have more pixels.
  const ScreenSize windowSize = window_.Size();
  const ScreenSize drawable = window_.DrawableSize();
  // A window 800 wide with 1600 drawable pixels gives 2, so x 100 is drawn at 200. A width of 0
  // falls back to 1 to avoid dividing by it.
  const float sx = windowSize.width > 0 ? static_cast<float>(drawable.width) / static_cast<float>(windowSize.width) : 1.0f;
  const float sy = windowSize.height > 0 ? static_cast<float>(drawable.height) / static_cast<float>(windowSize.height) : 1.0f;
  const auto toDrawable = [sx, sy](const Rect2D& r) { return Rect2D{r.x * sx, r.y * sy, r.width * sx, r.height * sy}; };

  for (auto& entry : texts_) entry.second.used = false;
  for (auto& entry : sprites_) entry.second.used = false;
  for (auto& entry : pictures_) entry.second.used = false;

  for (Graphic* graphic : Canvas::CollectGraphics(scene)) {
    const Color colour = graphic->drawColor();
    if (auto* image = dynamic_cast<Image*>(graphic)) {
      // Skipped before its sprite is marked, so a sprite shown only by fully transparent images
      // loses its texture. Labels and raw images are marked first and keep theirs while faded out.
      if (colour.a <= 0.0f) continue;
      const TextureHandle texture = image->sprite ? SpriteTextureFor(image->sprite) : TextureHandle{};
      for (const Image::Quad& quad : image->Quads()) renderer_.DrawQuad2D(toDrawable(quad.rect), colour, texture, quad.uv);
    } else if (auto* text = dynamic_cast<Text*>(graphic)) {
      // Must run before revision() is read below, since it may raise it.
      const RgbaImage& pixels = text->Rasterized();
      TextTexture& entry = texts_[KeyOf(text->handle())];
      entry.used = true;
      // An empty image has nothing to upload. The stored revision is left alone, so any change
      // made meanwhile is still uploaded once the label shows again.
      if (pixels.width == 0 || colour.a <= 0.0f) continue;
      if (entry.revision != text->revision()) {
        renderer_.UpdateTexture(entry.texture, pixels.width, pixels.height, pixels.pixels.data());
        entry.revision = text->revision();
      }
      if (text->HasShadow()) {
        Color shadow = text->shadowColor;
        // The shadow fades with its text: 0.8 under text at 0.5 is drawn at 0.4.
        shadow.a *= colour.a;
        // Drawn before the text so it lies beneath, from the same texture, whose white pixels take
        // either colour.
        renderer_.DrawQuad2D(toDrawable(text->ShadowRect()), shadow, entry.texture);
      }
      renderer_.DrawQuad2D(toDrawable(text->TextRect()), colour, entry.texture);
    } else if (auto* raw = dynamic_cast<RawImage*>(graphic)) {
      PictureTexture& entry = pictures_[KeyOf(raw->handle())];
      entry.used = true;
      const Rect2D where = raw->PictureRect();
      if (where.IsEmpty() || colour.a <= 0.0f) continue;
      const TextureSource* source = raw->texture.TryGet();
      // Both are compared because two sources can have the same revision number; by revision
      // alone, a swap between them could go unnoticed.
      if (entry.source != source || entry.revision != source->textureRevision()) {
        const RgbaImage& picture = *source->texture();
        renderer_.UpdateTexture(entry.texture, picture.width, picture.height, picture.pixels.data());
        entry.source = source;
        entry.revision = source->textureRevision();
      }
      renderer_.DrawQuad2D(toDrawable(where), colour, entry.texture);
    }
  }
  renderer_.Flush2D();
  ReleaseUnused();
}

void UIRenderer::ReleaseUnused() {
  ReleaseUnusedIn(texts_, renderer_);
  ReleaseUnusedIn(sprites_, renderer_);
  ReleaseUnusedIn(pictures_, renderer_);
}

}  // namespace tumble
