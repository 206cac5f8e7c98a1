// Debug primitives and screen-space quads.
#include <SDL.h>
#include "platform/render/GlApi.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/render/GlRenderer.h"

namespace tumble {

namespace {

// Collects debug lines and screen-space quads in CPU vertex lists and draws the quads in one
// blended pass over the window. DrawQuad2D groups neighbouring quads by texture, and Flush2D sends
// them through the quad stream buffer, draws each group in order and empties the queue. Since
// drawing is delayed, a texture changed after its quad was queued shows the new pixels, and
// DestroyTexture has to rewrite the queue.
constexpr int kWireSphereSegments = 32;

}  // namespace

void GlRenderer::DrawLine(const Vector3& from, const Vector3& to, const Color& color) {
  lines.push_back({from.x, from.y, from.z, color.r, color.g, color.b, color.a});
  lines.push_back({to.x, to.y, to.z, color.r, color.g, color.b, color.a});
}

void GlRenderer::DrawWireSphere(const Vector3& centre, float radius, const Color& color) {
  // Three great circles, one around each axis.
  for (int axis = 0; axis < 3; ++axis) {
    Vector3 previous;
    // The loop makes 33 points; the first only sets previous and the last falls back on it,
    // closing the circle with 32 lines. A sphere adds 96 lines, or 192 vertices.
    for (int i = 0; i <= kWireSphereSegments; ++i) {
      const float angle = 2.0f * Mathf::kPi * static_cast<float>(i) / kWireSphereSegments;
      const float a = std::cos(angle) * radius;
      const float b = std::sin(angle) * radius;
      const Vector3 offset = axis == 0 ? Vector3{0.0f, a, b} : (axis == 1 ? Vector3{a, 0.0f, b} : Vector3{a, b, 0.0f});
      const Vector3 point = centre + offset;
      if (i > 0) DrawLine(previous, point, color);
      previous = point;
    }
  }
}

void GlRenderer::DrawQuad2D(const Rect2D& rect, const Color& color, TextureHandle texture, const Rect2D& uv) {
  if (rect.IsEmpty()) return;
  const unsigned int name = texture ? texture.id : whiteTexture;
  const float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
  const float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.width, v1 = uv.y + uv.height;
  const auto vertex = [&](float x, float y, float u, float v) {
    return QuadVertex{x, y, u, v, color.r, color.g, color.b, color.a};
  };
  const int first = static_cast<int>(quads.size());
  quads.insert(quads.end(), {vertex(x0, y0, u0, v0), vertex(x1, y0, u1, v0), vertex(x1, y1, u1, v1),
                             vertex(x0, y0, u0, v0), vertex(x1, y1, u1, v1), vertex(x0, y1, u0, v1)});
  // Only the last batch may grow, because merging further back would change what covers what.
  // Textures A, A, B, A give three batches of 12, 6 and 6 vertices.
  if (!quadBatches.empty() && quadBatches.back().texture == name) {
    quadBatches.back().count += 6;
  } else {
    quadBatches.push_back({name, first, 6});
  }
}

void GlRenderer::Flush2D() {
  if (quads.empty()) return;
  const ScreenSize drawable = window.DrawableSize();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawable.width, drawable.height);
  glDisable(GL_SCISSOR_TEST);
  // Overlap is decided by queue order alone, so neither scene depth nor winding may reject a quad.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(quadVao);
  Send(quadBuffer, quads.data(), quads.size() * sizeof(QuadVertex));
  quadProgram.Use();
  glUniform2f(quadScreenSize, static_cast<float>(drawable.width), static_cast<float>(drawable.height));
  glActiveTexture(GL_TEXTURE0);
  for (const QuadBatch& batch : quadBatches) {
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
    ++drawCalls;
  }
  // The depth test is switched back on because it was turned off above for the quads only.
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  quads.clear();
  quadBatches.clear();
}

TextureHandle GlRenderer::CreateTexture(const RgbaImage& image) {
  // An image without pixels becomes a null pointer, which the other overload turns into an empty
  // handle.
  return CreateTexture(image.width, image.height, image.pixels.empty() ? nullptr : image.pixels.data());
}

TextureHandle GlRenderer::CreateTexture(int width, int height, const std::uint8_t* rgba) {
  if (width <= 0 || height <= 0 || rgba == nullptr) return {};
  return {MakeTexture(width, height, rgba, false), width, height};
}

void GlRenderer::UpdateTexture(TextureHandle& texture, int width, int height, const std::uint8_t* rgba) {
  if (width <= 0 || height <= 0 || rgba == nullptr) return;
  if (!texture) {
    texture = CreateTexture(width, height, rgba);
    return;
  }
  glBindTexture(GL_TEXTURE_2D, texture.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  uploadedBytes += 4L * width * height;
  // The same size overwrites the pixels in place; another size gives the same name new storage.
  // Either way the id stays, so quads already queued with it remain valid.
  if (width == texture.width && height == texture.height) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    texture.width = width;
    texture.height = height;
  }
}

void GlRenderer::DestroyTexture(TextureHandle& texture) {
  if (texture) {
    // Quads already queued with it would otherwise sample a deleted name.
    for (QuadBatch& batch : quadBatches) {
      if (batch.texture == texture.id) batch.texture = whiteTexture;
    }
    glDeleteTextures(1, &texture.id);
  }
  // Resetting the caller's handle makes a second call harmless.
  texture = {};
}

}  // namespace tumble
