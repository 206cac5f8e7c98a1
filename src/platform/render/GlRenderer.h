#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Vector3.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/DrawItem.h"
#include "platform/render/GlRendererSettings.h"
#include "platform/render/GraphicsSettings.h"
#include "platform/render/Rect2D.h"
#include "platform/render/RenderBatches.h"
#include "platform/render/RenderView.h"
#include "platform/render/RgbaImage.h"
#include "platform/render/SceneTarget.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/TextureHandle.h"
#include "platform/render/Window.h"

namespace tumble {

// Draws what it is handed: lit, shadowed meshes, this frame's debug lines and
// screen-space quads. It knows nothing of scene objects. Every GL object is made in the
// constructor or on first use of a mesh or texture; needs the window's context current.
// What a pixel may cost (multisampling, shadow map and filter) follows the graphics
// quality, chosen by the driver it finds unless set, and said in the log once.
class GlRenderer {
 public:
  explicit GlRenderer(Window& window, const GlRendererSettings& settings = {});
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void SetLight(const DirectionalLight& value) { light = value; }

  // Debug primitives for the next Render only. They are depth-tested against the scene
  // so they read as part of the world; they do not cast shadows.
  void DrawLine(const Vector3& from, const Vector3& to, const Color& color);
  void DrawWireSphere(const Vector3& centre, float radius, const Color& color);

  // Renders the shadow map, clears the view's viewport, draws the opaque items nearest
  // first, the transparent ones farthest first, then the queued debug primitives; what the
  // camera or the shadow map cannot see is left out (RenderBatches).
  void Render(const RenderView& view, std::span<const DrawItem> items);

  // Queues a quad in drawable pixels (origin top-left), tinted by colour; uv selects the
  // part of the texture (0, 0 = its first row's first pixel). Flush2D draws the queue
  // in order, alpha-blended over whatever is there.
  void DrawQuad2D(const Rect2D& rect, const Color& color, TextureHandle texture = {},
                  const Rect2D& uv = Rect2D::Unit());
  void Flush2D();

  // Textures for the 2D pass from RGBA rows, top row first. Updating may change the
  // size. Null pixels or a non-positive size yield an empty handle.
  TextureHandle CreateTexture(const RgbaImage& image);
  TextureHandle CreateTexture(int width, int height, const std::uint8_t* rgba);
  void UpdateTexture(TextureHandle& texture, int width, int height, const std::uint8_t* rgba);
  void DestroyTexture(TextureHandle& texture);

  // Deletes GPU copies of meshes nobody holds any more; Render also does it now and then.
  void ReleaseUnusedMeshes();
  // Of the last Render and the Flush2D calls since.
  int LastDrawCalls() const { return drawCalls; }
  long LastTriangles() const { return triangles; }
  // Bytes sent to the GPU: meshes, textures and the per-frame buffers that changed.
  long LastUploadedBytes() const { return uploadedBytes; }
  const GraphicsSettings& graphics() const { return graphics_; }

 private:
  struct GpuMesh {
    std::weak_ptr<const Mesh> owner;
    std::uint64_t revision = 0;
    unsigned int vao = 0;
    unsigned int vbo = 0;
    unsigned int ebo = 0;
    int indexCount = 0;
  };
  struct LineVertex {
    float x, y, z;
    float r, g, b, a;
  };
  struct QuadVertex {
    float x, y;
    float u, v;
    float r, g, b, a;
  };
  struct QuadBatch {
    unsigned int texture;
    int first;
    int count;
  };
  // An array buffer refilled every frame. It keeps a copy of what it holds, so contents
  // that did not change (a still UI, a still scene) are not sent again.
  struct StreamBuffer {
    unsigned int vbo = 0;
    std::size_t capacity = 0;
    std::vector<unsigned char> held;
  };
  struct ShadowFit {
    Matrix4x4 lightViewProjection;
    float worldTexel = 0.0f;
    float depthRange = 1.0f;
  };
  struct LitUniforms {
    int viewProjection, toLight, lightColor, skyAmbient, groundAmbient, cameraPosition, lightViewProjection,
        shadowTexel, shadowNormalOffset, shadowDepthBias, shadowStrength, fogColor, fogRange;
  };
  struct Viewport {
    int x, y, width, height;  // GL's: from the bottom left
  };

  // Attribute index reads size floats at offset bytes into the bound array buffer.
  static void VertexLayout(unsigned int index, int size, int stride, std::size_t offset);
  // The programs' uniform locations, and their texture units set once.
  void LocateUniforms();
  static LitUniforms LocateLit(const ShaderProgram& program);
  // The line and quad vertex arrays and the three per-frame buffers behind them.
  void MakeStreamBuffers();
  void MakeShadowMap();
  const GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
  void DeleteGpuMesh(GpuMesh& gpu);
  unsigned int MaterialTexture(const Material& material);
  ShadowFit FitShadow(const RenderView& view) const;
  // Zeroes the counts of the last frame; every kSweepInterval frames lets go of the meshes
  // nobody holds.
  void BeginCounts();
  // The view's rectangle (top-left origin) as GL's viewport in a drawable this high.
  static Viewport ViewportOf(const Rect2D& rect, int drawableHeight);
  // Sorts and culls the items into batches (against the shadow volume too, when there is
  // a shadow) and sends their instances.
  void SendBatches(const RenderView& view, float viewHeight, std::span<const DrawItem> items, const ShadowFit* shadow);
  // Leaves the buffer bound as GL_ARRAY_BUFFER.
  void Send(StreamBuffer& buffer, const void* data, std::size_t bytes);
  // Whether the map must be drawn again: the light's projection, a caster's mesh or its
  // place differs from the frame it was last drawn in. A still scene keeps its map, which
  // spares a software rasteriser a full pass over its texels.
  bool ShadowMapChanged(const Matrix4x4& lightViewProjection);
  void RenderShadowMap(const Matrix4x4& lightViewProjection);
  // Binds the multisampled view (or the window) and clears the view's viewport.
  void BeginView(const RenderView& view, const Viewport& area);
  void DrawLit(const RenderView& view, const ShadowFit& shadow, bool shadows);
  void DrawBatch(const RenderBatches::Batch& batch, bool shaded);
  void DrawDebug(const Matrix4x4& viewProjection);
  // Resolves the multisampled view into the window.
  void FinishView(const Viewport& area);
  unsigned int MakeTexture(int width, int height, const std::uint8_t* rgba, bool material);

  Window& window;
  GlRendererSettings settings;
  GraphicsSettings graphics_;
  DirectionalLight light;

  // Untextured surfaces, most of them, and textured ones: the same light, the second with
  // the material's texture.
  ShaderProgram litProgram;
  ShaderProgram texturedLitProgram;
  ShaderProgram shadowProgram;
  ShaderProgram lineProgram;
  ShaderProgram quadProgram;
  LitUniforms lit{};
  LitUniforms texturedLit{};
  const ShaderProgram* litInUse = nullptr;  // while DrawLit draws
  int shadowViewProjection = -1;
  int lineViewProjection = -1;
  int quadScreenSize = -1;

  unsigned int shadowFramebuffer = 0;
  unsigned int shadowTexture = 0;
  unsigned int whiteTexture = 0;
  unsigned int lineVao = 0;
  StreamBuffer lineBuffer;
  unsigned int quadVao = 0;
  StreamBuffer quadBuffer;
  StreamBuffer instanceBuffer;
  SceneTarget sceneTarget;
  bool multisampled = false;

  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<std::string, unsigned int> textures;
  std::vector<LineVertex> lines;
  std::vector<QuadVertex> quads;
  std::vector<QuadBatch> quadBatches;
  RenderBatches batches;
  // What the shadow map shows (ShadowMapChanged), and this frame's to compare.
  std::vector<unsigned char> drawnShadowKey;
  std::vector<unsigned char> shadowKey;
  std::vector<std::shared_ptr<const Mesh>> drawnShadowMeshes;
  std::vector<float> uploadScratch;
  int framesSinceSweep = 0;
  int drawCalls = 0;
  long triangles = 0;
  long uploadedBytes = 0;
};

}  // namespace tumble
