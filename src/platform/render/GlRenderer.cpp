/*
 * Draws views of batched meshes with one directional light, shadows, fog, optional multisampling
 * and debug lines. The constructor chooses the graphics settings first, because the lit shaders
 * and the shadow map are built from them. Render() then fits the shadow map, uploads the batches,
 * redraws the map if its contents changed, clears the target, draws lit meshes and lines, and
 * resolves to the window. Shadow and lit passes read the same instance buffer, so the upload has
 * to precede both. The GL context must be current throughout, including in the destructor.
 */
#include "platform/render/GlRenderer.h"

#include <SDL.h>
#include "platform/render/GlApi.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/core/Debug.h"
#include "platform/core/Mathf.h"
#include "platform/core/ProfileScope.h"
#include "platform/core/Quaternion.h"
#include "platform/render/GlDriver.h"
#include "platform/render/GlShaders.h"

namespace tumble {

namespace {

// Colours arrive as the player sees them; lighting adds up in linear light.
constexpr float kGamma = 2.2f;
// Casters this far towards the light from the shadowed region still cast into it.
constexpr float kCasterReach = 60.0f;
// Counted in Render() calls, not in time: with one view per frame at 60 frames a second, a sweep
// comes about every ten seconds.
constexpr int kSweepInterval = 600;
// Hemisphere ambient: the sky lights surfaces facing up, the ground those facing down.
constexpr Color kSkyAmbient{0.4f, 0.45f, 0.54f, 1.0f};
constexpr Color kGroundAmbient{0.24f, 0.22f, 0.2f, 1.0f};

// The scale is applied after the power, so intensity acts on linear light: 0.5 at scale 2 gives
// about 0.218 * 2 = 0.435. Alpha is dropped.
Vector3 Linear(const Color& c, float scale = 1.0f) {
  return {std::pow(c.r, kGamma) * scale, std::pow(c.g, kGamma) * scale, std::pow(c.b, kGamma) * scale};
}

void SetVector(int location, const Vector3& v) { glUniform3f(location, v.x, v.y, v.z); }

// Takes a point of the -1..1 clip cube back to camera space. The matrix is column-major, and
// dividing by w undoes the perspective.
Vector3 Unproject(const Matrix4x4& inverseProjection, float x, float y, float z) {
  const float* m = inverseProjection.m;
  const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
  return Vector3{m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                 m[2] * x + m[6] * y + m[10] * z + m[14]} /
         w;
}

// Tap count and texturing become compile-time defines in front of the shared source; a shadowTaps
// value other than 4 compiles as 9.
std::string LitFragment(const GraphicsSettings& graphics, bool textured) {
  return "#define SHADOW_TAPS " + std::to_string(graphics.shadowTaps == 4 ? 4 : 9) + "\n#define TEXTURED " +
         (textured ? "1" : "0") + "\n" + shaders::kLitFragment;
}

// What Auto means here: by what the driver says it is.
GraphicsSettings ChooseGraphics(GraphicsQuality asked) {
  // Read even when a quality was asked for, because the log line names the driver.
  const std::string renderer = GlDriver::RendererName();
  const GraphicsQuality quality =
      asked == GraphicsQuality::Auto ? GraphicsSettings::Detect(renderer, gl::kEs) : asked;
  GraphicsSettings chosen = GraphicsSettings::For(quality);
  const char* why = asked != GraphicsQuality::Auto                    ? " as asked"
                    : GraphicsSettings::IsSoftwareRasteriser(renderer) ? ", a software rasteriser"
                                                                       : "";
  Debug::Log("GlRenderer: " + renderer + why + "; " + chosen.Describe());
  return chosen;
}

}  // namespace

// graphics_ has to be declared before the two lit programs, since members initialise in
// declaration order and LitFragment() reads it. The temporary source strings live only until each
// program's constructor returns.
GlRenderer::GlRenderer(Window& window_, const GlRendererSettings& settings_)
    : window(window_),
      settings(settings_),
      graphics_(ChooseGraphics(settings_.quality)),
      litProgram("lit", shaders::kLitVertex, LitFragment(graphics_, false).c_str()),
      texturedLitProgram("textured lit", shaders::kLitVertex, LitFragment(graphics_, true).c_str()),
      shadowProgram("shadow", shaders::kShadowVertex, shaders::kShadowFragment),
      lineProgram("line", shaders::kLineVertex, shaders::kColorFragment),
      quadProgram("quad", shaders::kQuadVertex, shaders::kQuadFragment) {
  LocateUniforms();
  const std::uint8_t white[4] = {255, 255, 255, 255};
  // Its handle also serves DrawBatch() as the mark of an untextured material.
  whiteTexture = MakeTexture(1, 1, white, false);
  MakeShadowMap();
  MakeStreamBuffers();
}

GlRenderer::LitUniforms GlRenderer::LocateLit(const ShaderProgram& program) {
  const auto at = [&program](const char* name) { return program.Location(name); };
  // glUniform calls write to the program in use, so it is selected before the sampler units are
  // set. Those units stay with the program and need no setting per frame.
  program.Use();
  glUniform1i(at("uAlbedo"), 0);
  glUniform1i(at("uShadowMap"), 1);
  // The values are positional and must follow the field order of LitUniforms; two swapped
  // locations would still compile.
  return {at("uViewProjection"),     at("uToLight"),         at("uLightColor"),          at("uSkyAmbient"),
          at("uGroundAmbient"),      at("uCameraPosition"),  at("uLightViewProjection"), at("uShadowTexel"),
          at("uShadowNormalOffset"), at("uShadowDepthBias"), at("uShadowStrength"),      at("uFogColor"),
          at("uFogRange")};
}

void GlRenderer::LocateUniforms() {
  lit = LocateLit(litProgram);
  texturedLit = LocateLit(texturedLitProgram);
  shadowViewProjection = shadowProgram.Location("uViewProjection");
  lineViewProjection = lineProgram.Location("uViewProjection");
  quadProgram.Use();
  glUniform1i(quadProgram.Location("uTexture"), 0);
  quadScreenSize = quadProgram.Location("uScreenSize");
  glUseProgram(0);
}

void GlRenderer::MakeStreamBuffers() {
  glGenVertexArrays(1, &lineVao);
  glGenBuffers(1, &lineBuffer.vbo);
  // A vertex array captures the array buffer bound when an attribute pointer is set, so both binds
  // come before the layout calls.
  glBindVertexArray(lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, lineBuffer.vbo);
  VertexLayout(0, 3, sizeof(LineVertex), offsetof(LineVertex, x));
  VertexLayout(1, 4, sizeof(LineVertex), offsetof(LineVertex, r));

  glGenVertexArrays(1, &quadVao);
  glGenBuffers(1, &quadBuffer.vbo);
  glBindVertexArray(quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer.vbo);
  VertexLayout(0, 2, sizeof(QuadVertex), offsetof(QuadVertex, x));
  VertexLayout(1, 2, sizeof(QuadVertex), offsetof(QuadVertex, u));
  VertexLayout(2, 4, sizeof(QuadVertex), offsetof(QuadVertex, r));

  // Gets no vertex array of its own: DrawBatch() attaches it to the vertex array of the mesh being
  // drawn.
  glGenBuffers(1, &instanceBuffer.vbo);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlRenderer::MakeShadowMap() {
  const int size = graphics_.shadowMapSize;
  glGenTextures(1, &shadowTexture);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Linear filtering on a compare texture gives bilinear PCF per tap for free.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Without clamping, a lookup just past one edge would wrap round to depths from the opposite
  // side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling then returns the outcome of a depth comparison instead of the depth: 1 where the
  // reference is no farther from the light than the stored caster.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
  const GLenum none = GL_NONE;
  // There is no colour attachment, so drawing and reading colour are switched off; desktop GL 3.3
  // may otherwise call the framebuffer incomplete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  // Queried before unbinding, because the status is that of the framebuffer bound at the time.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    throw std::runtime_error("GlRenderer: the shadow map framebuffer is incomplete (status " +
                             std::to_string(status) + ")");
  }
}

GlRenderer::~GlRenderer() {
  for (auto& [key, gpu] : meshes) DeleteGpuMesh(gpu);
  for (auto& [path, texture] : textures) {
    // Several paths can share the white texture; it is deleted once, after this loop.
    if (texture != whiteTexture) glDeleteTextures(1, &texture);
  }
  glDeleteTextures(1, &whiteTexture);
  glDeleteTextures(1, &shadowTexture);
  glDeleteFramebuffers(1, &shadowFramebuffer);
  glDeleteVertexArrays(1, &lineVao);
  glDeleteBuffers(1, &lineBuffer.vbo);
  glDeleteVertexArrays(1, &quadVao);
  glDeleteBuffers(1, &quadBuffer.vbo);
  glDeleteBuffers(1, &instanceBuffer.vbo);
}

// Fits the light's orthographic box around a sphere: the view's own shadowCentre and shadowRadius
// when the radius is positive, otherwise one enclosing what the camera sees up to shadowDistance.
GlRenderer::ShadowFit GlRenderer::FitShadow(const RenderView& view) const {
  const Matrix4x4 cameraToWorld = view.view.InverseAffine();
  Vector3 centre = view.shadowCentre;
  float radius = view.shadowRadius;
  if (radius <= 0.0f) {
    // A sphere around the visible slice, computed in camera space so that turning the
    // camera leaves its radius, and so the texel size, unchanged.
    const std::optional<Matrix4x4> inverseProjection = view.projection.Inverse();
    Vector3 corners[8];
    if (inverseProjection) {
      for (int i = 0; i < 4; ++i) {
        // Bit 0 of i picks the side and bit 1 the height: i = 2 gives x = -1, y = 1.
        const float x = (i & 1) ? 1.0f : -1.0f;
        const float y = (i & 2) ? 1.0f : -1.0f;
        const Vector3 nearCorner = Unproject(*inverseProjection, x, y, -1.0f);
        const Vector3 farCorner = Unproject(*inverseProjection, x, y, 1.0f);
        const float span = farCorner.z - nearCorner.z;
        // The fraction of the near-to-far edge that lies within shadowDistance: near 0.1, far 500
        // and distance 50 give 49.9 / 499.9, about 0.1. Clamping ends the slice at the far plane
        // when shadowDistance lies beyond it.
        const float t = span > 1e-6f ? Mathf::Clamp01((view.shadowDistance - nearCorner.z) / span) : 1.0f;
        corners[i] = nearCorner;
        corners[i + 4] = nearCorner + (farCorner - nearCorner) * t;
      }
    }
    Vector3 middle;
    for (const Vector3& c : corners) middle += c / 8.0f;
    radius = 0.0f;
    // The farthest corner sets the radius, which is then rounded up to a quarter unit: 10.3 gives
    // ceil(41.2) / 4 = 10.5.
    for (const Vector3& c : corners) radius = std::max(radius, Vector3::Distance(c, middle));
    // Rounding up keeps tiny changes of the projection from resizing the texels.
    radius = std::max(1.0f, std::ceil(radius * 4.0f) / 4.0f);
    // The corners were in camera space; from here on centre is in world space, as a shadowCentre
    // from the view already is.
    centre = cameraToWorld.MultiplyPoint(middle);
  }

  Vector3 direction = Vector3::Normalize(light.direction);
  if (direction.sqrMagnitude() == 0.0f) direction = Vector3::Down();
  // LookRotation needs an up vector that is not parallel to the direction, so a light within about
  // 8 degrees of vertical uses forward instead.
  const Vector3 up = std::fabs(direction.y) > 0.99f ? Vector3::Forward() : Vector3::Up();
  // Rotation only, with no translation: the texel grid used for snapping below stays fixed in the
  // world instead of following the camera.
  const Matrix4x4 lightView =
      Matrix4x4::TRS(Vector3::Zero(), Quaternion::LookRotation(direction, up), Vector3::One()).InverseAffine();
  const Vector3 c = lightView.MultiplyPoint(centre);
  ShadowFit fit;
  // World size of one texel: radius 20 on a 2048 map gives 40 / 2048, about 0.0195.
  fit.worldTexel = 2.0f * radius / static_cast<float>(graphics_.shadowMapSize);
  // Must equal the near-to-far span given to Ortho below, because DrawLit() divides by it to turn
  // a world length into map depth.
  fit.depthRange = 2.0f * radius + kCasterReach;
  // Moving the map only in whole texels stops shadow edges crawling as the camera moves.
  const float x = std::floor(c.x / fit.worldTexel) * fit.worldTexel;
  // With a texel of 0.5, a centre at 3.7 snaps to 3.5 and stays there until it reaches 4.0.
  const float y = std::floor(c.y / fit.worldTexel) * fit.worldTexel;
  fit.lightViewProjection =
      Matrix4x4::Ortho(x - radius, x + radius, y - radius, y + radius, c.z - radius - kCasterReach, c.z + radius) *
      lightView;
  return fit;
}

void GlRenderer::Render(const RenderView& view, std::span<const DrawItem> items) {
  BeginCounts();
  const ScreenSize drawable = window.DrawableSize();
  // An empty viewport means the whole drawable area.
  const Rect2D rect = view.viewport.IsEmpty() ? Rect2D{0.0f, 0.0f, static_cast<float>(drawable.width),
                                                       static_cast<float>(drawable.height)}
                                              : view.viewport;
  const bool shadows = light.castsShadows && light.shadowStrength > 0.0f;
  // Without shadows a default fit is passed on; DrawLit() still sets its uniforms but sends a
  // strength of 0.
  const ShadowFit shadow = shadows ? FitShadow(view) : ShadowFit{};
  {
    ProfileScope timed("batches");
    SendBatches(view, rect.height, items, shadows ? &shadow : nullptr);
  }
  // Has to follow SendBatches(), whose casters it compares. With shadows off the key is left
  // alone, so an unchanged map can be reused when they come back.
  if (shadows && ShadowMapChanged(shadow.lightViewProjection)) {
    ProfileScope timed("shadow map");
    RenderShadowMap(shadow.lightViewProjection);
  }
  // When this ends up false, because no samples are configured or the target could not be
  // prepared, the view is drawn straight into the window.
  multisampled = graphics_.msaaSamples > 0 && sceneTarget.Prepare(drawable.width, drawable.height, graphics_.msaaSamples);
  const Viewport area = ViewportOf(rect, drawable.height);
  BeginView(view, area);
  {
    ProfileScope timed("lit");
    DrawLit(view, shadow, shadows);
  }
  DrawDebug(view.projection * view.view);
  FinishView(area);
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
  glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::BeginCounts() {
  drawCalls = 0;
  triangles = 0;
  uploadedBytes = 0;
  // The count rises before the test, so sweeps fall on every 600th call.
  if (++framesSinceSweep >= kSweepInterval) {
    framesSinceSweep = 0;
    ReleaseUnusedMeshes();
  }
}

// The rectangle measures y down from the top, GL up from the bottom: in a drawable 800 high, y 100
// and height 200 give 800 - 100 - 200 = 500. Fractions are truncated.
GlRenderer::Viewport GlRenderer::ViewportOf(const Rect2D& rect, int drawableHeight) {
  return {static_cast<int>(rect.x), static_cast<int>(static_cast<float>(drawableHeight) - rect.y - rect.height),
          static_cast<int>(rect.width), static_cast<int>(rect.height)};
}

void GlRenderer::SendBatches(const RenderView& view, float viewHeight, std::span<const DrawItem> items,
                             const ShadowFit* shadow) {
  std::optional<RenderBatches::ShadowVolume> volume;
  if (shadow != nullptr) volume = RenderBatches::ShadowVolume{shadow->lightViewProjection, shadow->worldTexel};
  batches.Build(view, viewHeight, items, volume);
  const std::vector<RenderBatches::Instance>& instances = batches.instances();
  Send(instanceBuffer, instances.data(), instances.size() * sizeof(RenderBatches::Instance));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Collects as bytes what the shadow pass draws from: the light matrix, then each caster batch's
// mesh address, revision, count and model rows. Materials are left out because that pass does not
// use them. A match with the last drawn key means the map still holds.
bool GlRenderer::ShadowMapChanged(const Matrix4x4& lightViewProjection) {
  shadowKey.clear();
  // Taking the value by reference keeps an array's type, so sizeof covers its elements and not
  // just a pointer.
  const auto add = [this](const auto& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    shadowKey.insert(shadowKey.end(), bytes, bytes + sizeof value);
  };
  add(lightViewProjection.m);
  const std::vector<RenderBatches::Instance>& instances = batches.instances();
  for (const RenderBatches::Batch& batch : batches.casters()) {
    add(batch.mesh.get());
    add(batch.mesh->revision);
    add(batch.count);
    for (int i = batch.first; i < batch.first + batch.count; ++i) add(instances[static_cast<std::size_t>(i)].modelRows);
  }
  if (shadowKey == drawnShadowKey) return false;
  // Swapping records the new key and leaves the old one's storage for the next comparison.
  std::swap(shadowKey, drawnShadowKey);
  // Held, so that no other mesh takes a drawn one's address while the key names it.
  drawnShadowMeshes.clear();
  for (const RenderBatches::Batch& batch : batches.casters()) drawnShadowMeshes.push_back(batch.mesh);
  return true;
}

void GlRenderer::RenderShadowMap(const Matrix4x4& lightViewProjection) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
  glViewport(0, 0, graphics_.shadowMapSize, graphics_.shadowMapSize);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // glClear obeys the depth mask, so writing must be on before the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Both faces cast, so open meshes (the ground plane, a single quad) shadow too.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths away from the light, more on steep slopes, so that casters shadow
  // themselves less.
  glPolygonOffset(1.5f, 2.0f);
  shadowProgram.Use();
  glUniformMatrix4fv(shadowViewProjection, 1, GL_FALSE, lightViewProjection.m);
  for (const RenderBatches::Batch& batch : batches.casters()) DrawBatch(batch, false);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::BeginView(const RenderView& view, const Viewport& area) {
  glBindFramebuffer(GL_FRAMEBUFFER, multisampled ? sceneTarget.framebuffer() : 0);
  glViewport(area.x, area.y, area.width, area.height);
  // The viewport does not limit glClear; the scissor keeps the clear inside this view's area.
  glEnable(GL_SCISSOR_TEST);
  glScissor(area.x, area.y, area.width, area.height);
  glClearColor(view.clear.r, view.clear.g, view.clear.b, view.clear.a);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::DrawLit(const RenderView& view, const ShadowFit& shadow, bool shadows) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Meshes wind outward in a right-handed sense; seen through the left-handed
  // presentation a face turned to the camera runs clockwise on screen.
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);

  const Matrix4x4 viewProjection = view.projection * view.view;
  const Matrix4x4 cameraToWorld = view.view.InverseAffine();
  Vector3 toLight = -Vector3::Normalize(light.direction);
  // Mirrors the fallback to down in FitShadow(), so lighting and shadows agree for a zero
  // direction.
  if (toLight.sqrMagnitude() == 0.0f) toLight = Vector3::Up();
  // Both programs get the full set here because DrawBatch() switches between them without setting
  // uniforms again.
  for (const auto& [program, at] : {std::pair{&texturedLitProgram, &texturedLit}, std::pair{&litProgram, &lit}}) {
    program->Use();
    glUniformMatrix4fv(at->viewProjection, 1, GL_FALSE, viewProjection.m);
    SetVector(at->toLight, toLight);
    SetVector(at->lightColor, Linear(light.color, light.intensity));
    SetVector(at->skyAmbient, Linear(kSkyAmbient));
    SetVector(at->groundAmbient, Linear(kGroundAmbient));
    // The last column of the camera-to-world matrix is the camera's position.
    SetVector(at->cameraPosition, {cameraToWorld.m[12], cameraToWorld.m[13], cameraToWorld.m[14]});
    glUniformMatrix4fv(at->lightViewProjection, 1, GL_FALSE, shadow.lightViewProjection.m);
    glUniform1f(at->shadowTexel, 1.0f / static_cast<float>(graphics_.shadowMapSize));
    // About a texel in both directions: the normal offset keeps sloped surfaces clean,
    // the depth bias flat ones.
    glUniform1f(at->shadowNormalOffset, shadow.worldTexel * 1.2f);
    // One texel as a share of the map's depth range: 0.0195 over a range of 100 is about 0.0002.
    glUniform1f(at->shadowDepthBias, shadow.worldTexel / shadow.depthRange);
    glUniform1f(at->shadowStrength, shadows ? Mathf::Clamp01(light.shadowStrength) : 0.0f);
    // The same values that cleared the view, passed without Linear(), unlike the light colours.
    glUniform3f(at->fogColor, view.clear.r, view.clear.g, view.clear.b);
    glUniform2f(at->fogRange, view.fogStart, view.fogEnd);
  }
  // Must name the program the loop above left in use, its last one; otherwise DrawBatch() would
  // skip a switch it needs.
  litInUse = &litProgram;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);

  for (const RenderBatches::Batch& batch : batches.opaque()) DrawBatch(batch, true);
  // Drawn after the opaque batches so that they blend over them. They are still depth-tested, but
  // write no depth, so one transparent surface does not hide another drawn later.
  if (!batches.transparent().empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const RenderBatches::Batch& batch : batches.transparent()) DrawBatch(batch, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
}

void GlRenderer::DrawBatch(const RenderBatches::Batch& batch, bool shaded) {
  const GpuMesh* gpu = Upload(batch.mesh);
  // An empty mesh issues no draw and is not counted.
  if (gpu->indexCount == 0) return;
  if (shaded) {
    const unsigned int texture = MaterialTexture(*batch.material);
    const bool textured = texture != whiteTexture;
    const ShaderProgram* program = textured ? &texturedLitProgram : &litProgram;
    if (program != litInUse) {
      program->Use();
      litInUse = program;
    }
    if (textured) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, texture);
    }
  }
  glBindVertexArray(gpu->vao);
  // The batch's copies, from its first one on; a mesh's vertex array takes whichever
  // batch draws it next.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.vbo);
  // GL 3.3 and ES 3.0 have no draw call with a base instance, so the batch's start goes into the
  // attribute offsets: first = 10 skips ten whole instances.
  const auto at = [&](std::size_t offset) {
    return static_cast<std::size_t>(batch.first) * sizeof(RenderBatches::Instance) + offset;
  };
  const auto stride = static_cast<GLsizei>(sizeof(RenderBatches::Instance));
  const auto perInstance = [&](GLuint location, GLint size, std::size_t offset) {
    VertexLayout(location, size, stride, at(offset));
    // Advances the attribute once per copy instead of once per vertex.
    glVertexAttribDivisor(location, 1);
  };
  // Locations 3 to 5 take three rows of four floats, 16 bytes apart.
  for (GLuint row = 0; row < 3; ++row) {
    perInstance(3 + row, 4, offsetof(RenderBatches::Instance, modelRows) + row * 4 * sizeof(float));
  }
  // Locations 6 to 8 take three columns of three floats, 12 bytes apart.
  for (GLuint column = 0; column < 3; ++column) {
    perInstance(6 + column, 3, offsetof(RenderBatches::Instance, normalMatrix) + column * 3 * sizeof(float));
  }
  perInstance(9, 4, offsetof(RenderBatches::Instance, color));
  perInstance(10, 2, offsetof(RenderBatches::Instance, specular));
  glDrawElementsInstanced(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr, batch.count);
  ++drawCalls;
  // Counts the copies too: 36 indices drawn 10 times add 120. Shadow map draws are included.
  triangles += static_cast<long>(gpu->indexCount / 3) * batch.count;
}

void GlRenderer::FinishView(const Viewport& area) {
  if (!multisampled) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneTarget.framebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Empties GL's queue of earlier errors, so that the check after the blit sees only the blit's
  // own.
  while (glGetError() != GL_NO_ERROR) {
  }
  // Source and destination rectangles are the same because resolving a multisampled buffer cannot
  // scale or move it.
  glBlitFramebuffer(area.x, area.y, area.x + area.width, area.y + area.height, area.x, area.y, area.x + area.width,
                    area.y + area.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // A resolve the driver turns down would leave the window black: from the next frame on
  // the view is drawn straight into it instead.
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    sceneTarget.Refuse("resolving the view failed with GL error " + std::to_string(error));
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawDebug(const Matrix4x4& viewProjection) {
  if (lines.empty()) return;
  glBindVertexArray(lineVao);
  Send(lineBuffer, lines.data(), lines.size() * sizeof(LineVertex));
  lineProgram.Use();
  glUniformMatrix4fv(lineViewProjection, 1, GL_FALSE, viewProjection.m);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // Lets a line show where its depth equals that of the surface it lies on; DrawLit()'s GL_LESS
  // would hide it.
  glDepthFunc(GL_LEQUAL);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size()));
  ++drawCalls;
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // Lines last for one view: a second Render() draws just those added since.
  lines.clear();
}

}  // namespace tumble
