#include "platform/render/GlRenderer.h"

#include <SDL.h>
#include "platform/render/GlApi.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"

namespace tumble {

namespace {

// Colours arrive as the player sees them; lighting adds up in linear light.
constexpr float kGamma = 2.2f;
// Casters this far towards the light from the shadowed region still cast into it.
constexpr float kCasterReach = 60.0f;
constexpr int kSweepInterval = 600;
constexpr int kWireSphereSegments = 32;

constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUv;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorldPosition = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv;
  gl_Position = uViewProjection * world;
}
)";

constexpr const char* kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uAlbedo;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform float uSpecular;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPosition;
uniform mat4 uLightViewProjection;
uniform float uShadowTexel;
uniform float uShadowNormalOffset;
uniform float uShadowDepthBias;
uniform float uShadowStrength;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uGrid;
out vec4 fragColor;

float LightVisibility(vec3 n, float nDotL) {
  if (uShadowStrength <= 0.0) return 1.0;
  // Looking the depth up from a point lifted off the surface, more where the light
  // grazes it, is what keeps sloped surfaces free of acne.
  vec3 lifted = vWorldPosition + n * uShadowNormalOffset * (2.0 - nDotL);
  vec4 clip = uLightViewProjection * vec4(lifted, 1.0);
  vec3 c = clip.xyz / clip.w * 0.5 + 0.5;
  if (c.z >= 1.0) return 1.0;
  vec2 fromCentre = abs(c.xy * 2.0 - 1.0);
  float fade = smoothstep(0.85, 1.0, max(fromCentre.x, fromCentre.y));
  if (fade >= 1.0) return 1.0;
  float lit = 0.0;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      vec2 offset = vec2(float(x), float(y)) * uShadowTexel;
      lit += texture(uShadowMap, vec3(c.xy + offset, c.z - uShadowDepthBias));
    }
  }
  lit /= 9.0;
  return mix(1.0, mix(1.0, lit, uShadowStrength), 1.0 - fade);
}

// Lines every uGrid metres over the world's x and z, every fifth one stronger, on
// surfaces that face up: on a wide floor they show how fast and how far one moves. Their
// width is measured in pixels, so they neither alias nor vanish in the distance.
float GridShade(vec3 n) {
  if (uGrid <= 0.0 || n.y < 0.5) return 1.0;
  vec2 cell = vWorldPosition.xz / uGrid;
  vec2 width = fwidth(cell);
  vec2 fromLine = abs(fract(cell - 0.5) - 0.5) / max(width, vec2(1e-4));
  float minor = 1.0 - min(min(fromLine.x, fromLine.y), 1.0);
  vec2 major = abs(fract(cell / 5.0 - 0.5) - 0.5) / max(width / 5.0, vec2(1e-4));
  float majorLine = 1.0 - min(min(major.x, major.y) / 1.5, 1.0);
  // Lines narrower than a pixel fade out instead of shimmering.
  float fade = 1.0 - smoothstep(0.15, 0.6, max(width.x, width.y));
  return 1.0 - fade * max(minor * 0.16, majorLine * 0.3);
}

void main() {
  vec3 n = normalize(vNormal);
  vec4 albedo = uColor * texture(uAlbedo, vUv);
  vec3 base = pow(albedo.rgb, vec3(2.2)) * GridShade(n);
  float nDotL = max(dot(n, uToLight), 0.0);
  float visibility = nDotL > 0.0 ? LightVisibility(n, nDotL) : 0.0;
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 toEye = normalize(uCameraPosition - vWorldPosition);
  float highlight = uSpecular * pow(max(dot(n, normalize(uToLight + toEye)), 0.0), 48.0);
  vec3 direct = uLightColor * nDotL * visibility;
  // A faint fill from the side away from the sun, and a rim of sky light round edges
  // seen side-on: a body with the sun behind it keeps its shape and colour instead of
  // turning into a dark cut-out. Floors (facing up) get no rim, so distant ground does
  // not wash out.
  vec3 fill = uLightColor * (0.18 * max(dot(n, -uToLight), 0.0));
  float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * (1.0 - max(n.y, 0.0));
  vec3 rimLight = (uSkyAmbient + uLightColor * 0.25) * (0.55 * rim);
  vec3 color = pow(base * (ambient + direct + fill + rimLight) + direct * highlight, vec3(1.0 / 2.2));
  float fog = uFogRange.y > uFogRange.x
      ? smoothstep(uFogRange.x, uFogRange.y, distance(uCameraPosition, vWorldPosition)) : 0.0;
  fragColor = vec4(mix(color, uFogColor, fog), albedo.a);
}
)";

constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() {
  gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

constexpr const char* kShadowFragment = R"(
precision highp float;
void main() {}
)";

constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kColorFragment = R"(
precision highp float;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  vec2 ndc = aPosition / uScreenSize * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

constexpr const char* kQuadFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = vColor * texture(uTexture, vUv);
}
)";

Vector3 Linear(const Color& c, float scale = 1.0f) {
  return {std::pow(c.r, kGamma) * scale, std::pow(c.g, kGamma) * scale, std::pow(c.b, kGamma) * scale};
}

void SetVector(int location, const Vector3& v) { glUniform3f(location, v.x, v.y, v.z); }

// General 4×4 inverse by cofactors; projections are not affine, so InverseAffine won't do.
std::optional<Matrix4x4> Inverse(const Matrix4x4& a) {
  const float* m = a.m;
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (std::fabs(det) < 1e-20f) return std::nullopt;
  Matrix4x4 out;
  for (int i = 0; i < 16; ++i) out.m[i] = inv[i] / det;
  return out;
}

Vector3 Unproject(const Matrix4x4& inverseProjection, float x, float y, float z) {
  const float* m = inverseProjection.m;
  const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
  return Vector3{m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                 m[2] * x + m[6] * y + m[10] * z + m[14]} /
         w;
}

// A path from a material stays inside the texture root: no absolute paths, no "..".
std::optional<std::filesystem::path> ResolveTexturePath(const std::string& root, const std::string& relative) {
  const std::filesystem::path path(relative);
  if (path.empty() || path.has_root_name() || path.has_root_directory()) return std::nullopt;
  for (const auto& part : path) {
    if (part == "..") return std::nullopt;
  }
  return std::filesystem::path(root) / path;
}

void SetVertexLayout(GLuint index, GLint size, GLsizei stride, std::size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
}

}  // namespace

GlRenderer::GlRenderer(Window& window_, const GlRendererSettings& settings_)
    : window(window_),
      settings(settings_),
      litProgram("lit", kLitVertex, kLitFragment),
      shadowProgram("shadow", kShadowVertex, kShadowFragment),
      lineProgram("line", kLineVertex, kColorFragment),
      quadProgram("quad", kQuadVertex, kQuadFragment) {
  settings.shadowMapSize = std::clamp(settings.shadowMapSize, 256, 8192);
  const auto at = [this](const char* name) { return litProgram.Location(name); };
  lit = {at("uModel"),          at("uNormalMatrix"),       at("uViewProjection"),     at("uColor"),
         at("uSpecular"),       at("uToLight"),            at("uLightColor"),         at("uSkyAmbient"),
         at("uGroundAmbient"),  at("uCameraPosition"),     at("uLightViewProjection"), at("uShadowTexel"),
         at("uShadowNormalOffset"), at("uShadowDepthBias"), at("uShadowStrength"), at("uFogColor"),
         at("uFogRange"), at("uGrid")};
  litProgram.Use();
  glUniform1i(litProgram.Location("uAlbedo"), 0);
  glUniform1i(litProgram.Location("uShadowMap"), 1);
  shadowModel = shadowProgram.Location("uModel");
  shadowViewProjection = shadowProgram.Location("uViewProjection");
  lineViewProjection = lineProgram.Location("uViewProjection");
  quadProgram.Use();
  glUniform1i(quadProgram.Location("uTexture"), 0);
  quadScreenSize = quadProgram.Location("uScreenSize");
  glUseProgram(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture = MakeTexture(1, 1, white, false);

  glGenTextures(1, &shadowTexture);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, settings.shadowMapSize, settings.shadowMapSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Linear filtering on a compare texture gives bilinear PCF per tap for free.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    throw std::runtime_error("GlRenderer: the shadow map framebuffer is incomplete (status " +
                             std::to_string(status) + ")");
  }

  glGenVertexArrays(1, &lineVao);
  glGenBuffers(1, &lineVbo);
  glBindVertexArray(lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
  SetVertexLayout(0, 3, sizeof(LineVertex), offsetof(LineVertex, x));
  SetVertexLayout(1, 4, sizeof(LineVertex), offsetof(LineVertex, r));

  glGenVertexArrays(1, &quadVao);
  glGenBuffers(1, &quadVbo);
  glBindVertexArray(quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
  SetVertexLayout(0, 2, sizeof(QuadVertex), offsetof(QuadVertex, x));
  SetVertexLayout(1, 2, sizeof(QuadVertex), offsetof(QuadVertex, u));
  SetVertexLayout(2, 4, sizeof(QuadVertex), offsetof(QuadVertex, r));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

GlRenderer::~GlRenderer() {
  for (auto& [key, gpu] : meshes) DeleteGpuMesh(gpu);
  for (auto& [path, texture] : textures) {
    if (texture != whiteTexture) glDeleteTextures(1, &texture);
  }
  glDeleteTextures(1, &whiteTexture);
  glDeleteTextures(1, &shadowTexture);
  glDeleteFramebuffers(1, &shadowFramebuffer);
  glDeleteVertexArrays(1, &lineVao);
  glDeleteBuffers(1, &lineVbo);
  glDeleteVertexArrays(1, &quadVao);
  glDeleteBuffers(1, &quadVbo);
}

void GlRenderer::SetAmbient(const Color& sky, const Color& ground) {
  skyAmbient = sky;
  groundAmbient = ground;
}

void GlRenderer::DrawLine(const Vector3& from, const Vector3& to, const Color& color) {
  lines.push_back({from.x, from.y, from.z, color.r, color.g, color.b, color.a});
  lines.push_back({to.x, to.y, to.z, color.r, color.g, color.b, color.a});
}

void GlRenderer::DrawWireSphere(const Vector3& centre, float radius, const Color& color) {
  // Three great circles, one around each axis.
  for (int axis = 0; axis < 3; ++axis) {
    Vector3 previous;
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

const GlRenderer::GpuMesh* GlRenderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
  auto found = meshes.find(mesh.get());
  if (found != meshes.end()) {
    GpuMesh& gpu = found->second;
    // An expired owner means a new mesh now lives at the old one's address.
    if (!gpu.owner.expired() && gpu.revision == mesh->revision) return &gpu;
    DeleteGpuMesh(gpu);
  }
  GpuMesh& gpu = meshes[mesh.get()];
  gpu.owner = mesh;
  gpu.revision = mesh->revision;
  if (!mesh->IsValid()) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "GlRenderer: skipping a mesh with mismatched arrays or bad indices");
    return &gpu;
  }
  if (mesh->indices.empty()) return &gpu;

  uploadScratch.clear();
  uploadScratch.reserve(mesh->VertexCount() * 8);
  for (std::size_t i = 0; i < mesh->VertexCount(); ++i) {
    const Vector3& p = mesh->positions[i];
    const Vector3& n = mesh->normals[i];
    const TexCoord& t = mesh->uvs[i];
    uploadScratch.insert(uploadScratch.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.u, t.v});
  }
  glGenVertexArrays(1, &gpu.vao);
  glGenBuffers(1, &gpu.vbo);
  glGenBuffers(1, &gpu.ebo);
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uploadScratch.size() * sizeof(float)), uploadScratch.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  SetVertexLayout(0, 3, stride, 0);
  SetVertexLayout(1, 3, stride, 3 * sizeof(float));
  SetVertexLayout(2, 2, stride, 6 * sizeof(float));
  glBindVertexArray(0);
  gpu.indexCount = static_cast<int>(mesh->indices.size());
  return &gpu;
}

void GlRenderer::DeleteGpuMesh(GpuMesh& gpu) {
  if (gpu.vao != 0) glDeleteVertexArrays(1, &gpu.vao);
  if (gpu.vbo != 0) glDeleteBuffers(1, &gpu.vbo);
  if (gpu.ebo != 0) glDeleteBuffers(1, &gpu.ebo);
  gpu = GpuMesh{};
}

void GlRenderer::ReleaseUnusedMeshes() {
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (it->second.owner.expired()) {
      DeleteGpuMesh(it->second);
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
}

unsigned int GlRenderer::MakeTexture(int width, int height, const std::uint8_t* rgba, bool smooth) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  if (smooth) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return texture;
}

unsigned int GlRenderer::MaterialTexture(const Material& material) {
  if (material.texturePath.empty()) return whiteTexture;
  const auto found = textures.find(material.texturePath);
  if (found != textures.end()) return found->second;
  // A texture that cannot be had is remembered as white so it is reported only once.
  unsigned int texture = whiteTexture;
  const auto path = ResolveTexturePath(settings.textureRoot, material.texturePath);
  if (!path) {
    SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "GlRenderer: texture path \"%s\" leaves the texture folder; drawing untextured",
                material.texturePath.c_str());
  } else {
    std::string error;
    std::optional<RgbaImage> image = RgbaImage::Load(path->string(), &error);
    if (!image) {
      SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "GlRenderer: %s; drawing untextured", error.c_str());
    } else {
      // Mesh uvs have v up; GL's first row is v = 0.
      image->FlipRows();
      texture = MakeTexture(image->width, image->height, image->pixels.data(), true);
    }
  }
  textures.emplace(material.texturePath, texture);
  return texture;
}

GlRenderer::ShadowFit GlRenderer::FitShadow(const RenderView& view) const {
  const Matrix4x4 cameraToWorld = view.view.InverseAffine();
  Vector3 centre = view.shadowCentre;
  float radius = view.shadowRadius;
  if (radius <= 0.0f) {
    // A sphere around the visible slice, computed in camera space so that turning the
    // camera leaves its radius, and so the texel size, unchanged.
    const std::optional<Matrix4x4> inverseProjection = Inverse(view.projection);
    Vector3 corners[8];
    if (inverseProjection) {
      for (int i = 0; i < 4; ++i) {
        const float x = (i & 1) ? 1.0f : -1.0f;
        const float y = (i & 2) ? 1.0f : -1.0f;
        const Vector3 nearCorner = Unproject(*inverseProjection, x, y, -1.0f);
        const Vector3 farCorner = Unproject(*inverseProjection, x, y, 1.0f);
        const float span = farCorner.z - nearCorner.z;
        const float t = span > 1e-6f ? Mathf::Clamp01((view.shadowDistance - nearCorner.z) / span) : 1.0f;
        corners[i] = nearCorner;
        corners[i + 4] = nearCorner + (farCorner - nearCorner) * t;
      }
    }
    Vector3 middle;
    for (const Vector3& c : corners) middle += c / 8.0f;
    radius = 0.0f;
    for (const Vector3& c : corners) radius = std::max(radius, Vector3::Distance(c, middle));
    // Rounding up keeps tiny changes of the projection from resizing the texels.
    radius = std::max(1.0f, std::ceil(radius * 4.0f) / 4.0f);
    centre = cameraToWorld.MultiplyPoint(middle);
  }

  Vector3 direction = Vector3::Normalize(light.direction);
  if (direction.sqrMagnitude() == 0.0f) direction = Vector3::Down();
  const Vector3 up = std::fabs(direction.y) > 0.99f ? Vector3::Forward() : Vector3::Up();
  const Matrix4x4 lightView =
      Matrix4x4::TRS(Vector3::Zero(), Quaternion::LookRotation(direction, up), Vector3::One()).InverseAffine();
  const Vector3 c = lightView.MultiplyPoint(centre);
  ShadowFit fit;
  fit.worldTexel = 2.0f * radius / static_cast<float>(settings.shadowMapSize);
  fit.depthRange = 2.0f * radius + kCasterReach;
  // Moving the map only in whole texels stops shadow edges crawling as the camera moves.
  const float x = std::floor(c.x / fit.worldTexel) * fit.worldTexel;
  const float y = std::floor(c.y / fit.worldTexel) * fit.worldTexel;
  fit.lightViewProjection =
      Matrix4x4::Ortho(x - radius, x + radius, y - radius, y + radius, c.z - radius - kCasterReach, c.z + radius) *
      lightView;
  return fit;
}

void GlRenderer::RenderShadowMap(const Matrix4x4& lightViewProjection) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
  glViewport(0, 0, settings.shadowMapSize, settings.shadowMapSize);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Both faces cast, so open meshes (the ground plane, a single quad) shadow too.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  shadowProgram.Use();
  glUniformMatrix4fv(shadowViewProjection, 1, GL_FALSE, lightViewProjection.m);
  const auto cast = [&](const DrawItem& item, const GpuMesh& gpu) {
    if (!item.material->castsShadows) return;
    glUniformMatrix4fv(shadowModel, 1, GL_FALSE, item.model.m);
    glBindVertexArray(gpu.vao);
    glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
    ++drawCalls;
  };
  for (const auto& [item, gpu] : opaque) cast(*item, *gpu);
  for (const auto& [depth, entry] : transparent) cast(*entry.first, *entry.second);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawLit(const DrawItem& item, const GpuMesh& gpu) {
  const Material& material = *item.material;
  // The inverse transpose of the model's upper 3×3 keeps normals perpendicular under
  // non-uniform scale.
  const Matrix4x4 inverse = item.model.InverseAffine();
  float normalMatrix[9];
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) normalMatrix[c * 3 + r] = inverse(c, r);
  }
  glUniformMatrix4fv(lit.model, 1, GL_FALSE, item.model.m);
  glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, normalMatrix);
  glUniform4f(lit.color, material.color.r, material.color.g, material.color.b, material.color.a);
  glUniform1f(lit.specular, material.specular);
  glUniform1f(lit.grid, material.grid);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, MaterialTexture(material));
  glBindVertexArray(gpu.vao);
  glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
  ++drawCalls;
}

void GlRenderer::Render(const RenderView& view, std::span<const DrawItem> items) {
  drawCalls = 0;
  if (++framesSinceSweep >= kSweepInterval) {
    framesSinceSweep = 0;
    ReleaseUnusedMeshes();
  }

  opaque.clear();
  transparent.clear();
  for (const DrawItem& item : items) {
    if (!item.mesh || !item.material) continue;
    const GpuMesh* gpu = Upload(item.mesh);
    if (gpu->indexCount == 0) continue;
    if (item.material->IsTransparent()) {
      const float depth = view.view.MultiplyPoint({item.model.m[12], item.model.m[13], item.model.m[14]}).z;
      transparent.push_back({depth, {&item, gpu}});
    } else {
      opaque.push_back({&item, gpu});
    }
  }
  std::sort(transparent.begin(), transparent.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });

  const bool shadows = light.castsShadows && light.shadowStrength > 0.0f;
  const ShadowFit shadow = shadows ? FitShadow(view) : ShadowFit{};
  if (shadows) RenderShadowMap(shadow.lightViewProjection);

  const ScreenSize drawable = window.DrawableSize();
  Rect2D area = view.viewport;
  if (area.IsEmpty()) area = {0.0f, 0.0f, static_cast<float>(drawable.width), static_cast<float>(drawable.height)};
  const auto x = static_cast<GLint>(area.x);
  const auto y = static_cast<GLint>(static_cast<float>(drawable.height) - area.y - area.height);
  const auto w = static_cast<GLsizei>(area.width);
  const auto h = static_cast<GLsizei>(area.height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(x, y, w, h);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  glClearColor(view.clear.r, view.clear.g, view.clear.b, view.clear.a);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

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
  if (toLight.sqrMagnitude() == 0.0f) toLight = Vector3::Up();
  litProgram.Use();
  glUniformMatrix4fv(lit.viewProjection, 1, GL_FALSE, viewProjection.m);
  SetVector(lit.toLight, toLight);
  SetVector(lit.lightColor, Linear(light.color, light.intensity));
  SetVector(lit.skyAmbient, Linear(skyAmbient));
  SetVector(lit.groundAmbient, Linear(groundAmbient));
  SetVector(lit.cameraPosition, {cameraToWorld.m[12], cameraToWorld.m[13], cameraToWorld.m[14]});
  glUniformMatrix4fv(lit.lightViewProjection, 1, GL_FALSE, shadow.lightViewProjection.m);
  glUniform1f(lit.shadowTexel, 1.0f / static_cast<float>(settings.shadowMapSize));
  // About a texel in both directions: the normal offset keeps sloped surfaces clean,
  // the depth bias flat ones.
  glUniform1f(lit.shadowNormalOffset, shadow.worldTexel * 1.2f);
  glUniform1f(lit.shadowDepthBias, shadow.worldTexel / shadow.depthRange);
  glUniform1f(lit.shadowStrength, shadows ? Mathf::Clamp01(light.shadowStrength) : 0.0f);
  glUniform3f(lit.fogColor, view.clear.r, view.clear.g, view.clear.b);
  glUniform2f(lit.fogRange, view.fogStart, view.fogEnd);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);

  for (const auto& [item, gpu] : opaque) DrawLit(*item, *gpu);

  if (!transparent.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const auto& [depth, entry] : transparent) DrawLit(*entry.first, *entry.second);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  DrawDebug(viewProjection);
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
  glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::DrawDebug(const Matrix4x4& viewProjection) {
  if (lines.empty()) return;
  glBindVertexArray(lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
  const std::size_t bytes = lines.size() * sizeof(LineVertex);
  if (bytes > lineCapacity) {
    lineCapacity = std::max(bytes, lineCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineCapacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), lines.data());
  lineProgram.Use();
  glUniformMatrix4fv(lineViewProjection, 1, GL_FALSE, viewProjection.m);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size()));
  ++drawCalls;
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  lines.clear();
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
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
  const std::size_t bytes = quads.size() * sizeof(QuadVertex);
  if (bytes > quadCapacity) {
    quadCapacity = std::max(bytes, quadCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCapacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), quads.data());
  quadProgram.Use();
  glUniform2f(quadScreenSize, static_cast<float>(drawable.width), static_cast<float>(drawable.height));
  glActiveTexture(GL_TEXTURE0);
  for (const QuadBatch& batch : quadBatches) {
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
    ++drawCalls;
  }
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  quads.clear();
  quadBatches.clear();
}

TextureHandle GlRenderer::CreateTexture(const RgbaImage& image) {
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
  texture = {};
}

}  // namespace tumble
