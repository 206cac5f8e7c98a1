// Meshes and textures on the GPU: uploaded once, again only when they change.
#include <SDL.h>
#include "platform/render/GlApi.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/render/GlRenderer.h"

namespace tumble {

namespace {

// A path from a material stays inside the texture root: no absolute paths, no "..".
std::optional<std::filesystem::path> ResolveTexturePath(const std::string& root, const std::string& relative) {
  const std::filesystem::path path(relative);
  // A root name is tested apart from a root directory, since on Windows "C:x.png" has only the
  // first and "\x.png" only the second, and joining either to the root would drop part or all of
  // it.
  if (path.empty() || path.has_root_name() || path.has_root_directory()) return std::nullopt;
  // Whole components are compared, so "a..b.png" passes while "a/../b.png" is refused even though
  // it would end up inside.
  for (const auto& part : path) {
    if (part == "..") return std::nullopt;
  }
  return std::filesystem::path(root) / path;
}

}  // namespace

void GlRenderer::VertexLayout(unsigned int index, int size, int stride, std::size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
}

void GlRenderer::Send(StreamBuffer& buffer, const void* data, std::size_t bytes) {
  // Bound before the early return, because callers count on the binding even when nothing is sent.
  glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
  const auto* first = static_cast<const unsigned char*>(data);
  // A matching prefix is enough: if 96 bytes are held and the 48 wanted equal the first 48, the
  // buffer already serves. Zero bytes always match.
  if (bytes <= buffer.held.size() && std::equal(first, first + bytes, buffer.held.begin())) return;
  if (bytes > buffer.capacity) {
    // Growth at least doubles, so slowly rising sizes seldom reallocate: from 1000, a need of 1200
    // gives 2000 and a need of 5000 gives 5000.
    buffer.capacity = std::max(bytes, buffer.capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buffer.capacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
  buffer.held.assign(first, first + bytes);
  uploadedBytes += static_cast<long>(bytes);
}

const GlRenderer::GpuMesh* GlRenderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
  auto found = meshes.find(mesh.get());
  if (found != meshes.end()) {
    GpuMesh& gpu = found->second;
    // An expired owner means a new mesh now lives at the old one's address.
    if (!gpu.owner.expired() && gpu.revision == mesh->revision) return &gpu;
    // This empties the record but leaves it in the map, where the lookup below finds and refills
    // it.
    DeleteGpuMesh(gpu);
  }
  GpuMesh& gpu = meshes[mesh.get()];
  gpu.owner = mesh;
  gpu.revision = mesh->revision;
  // The owner and revision are already stored, so a bad mesh is warned about once per revision;
  // later calls return this record with no vertex array and an index count of 0.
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
  // The vertex array remembers its element buffer, so this must be bound while the vertex array
  // is.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  // One vertex is 32 bytes: position at 0, normal at 12, uv at 24. This must match the order in
  // which the scratch array was filled.
  const GLsizei stride = 8 * sizeof(float);
  VertexLayout(0, 3, stride, 0);
  VertexLayout(1, 3, stride, 3 * sizeof(float));
  VertexLayout(2, 2, stride, 6 * sizeof(float));
  glBindVertexArray(0);
  gpu.indexCount = static_cast<int>(mesh->indices.size());
  uploadedBytes += static_cast<long>(uploadScratch.size() * sizeof(float) + mesh->indices.size() * sizeof(std::uint32_t));
  return &gpu;
}

void GlRenderer::DeleteGpuMesh(GpuMesh& gpu) {
  if (gpu.vao != 0) glDeleteVertexArrays(1, &gpu.vao);
  if (gpu.vbo != 0) glDeleteBuffers(1, &gpu.vbo);
  if (gpu.ebo != 0) glDeleteBuffers(1, &gpu.ebo);
  // Zeroed names make a repeated call delete nothing.
  gpu = GpuMesh{};
}

void GlRenderer::ReleaseUnusedMeshes() {
  for (auto it = meshes.begin(); it != meshes.end();) {
    // The cache holds only weak pointers, so it never keeps a mesh alive itself.
    if (it->second.owner.expired()) {
      DeleteGpuMesh(it->second);
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
}

unsigned int GlRenderer::MakeTexture(int width, int height, const std::uint8_t* rgba, bool material) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  uploadedBytes += 4L * width * height;
  if (material) {
    // The mipmapped filter needs the full chain of levels; without it the texture would be
    // incomplete.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  } else {
    // GL's default minifying filter expects mipmaps, and this texture has a single level, so the
    // filter must be set here.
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
  // The key is the path as written, so two spellings of one file load twice, and a file is not
  // read again once its path is known.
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
  // Failed paths store the shared white texture's own name, so several entries may hold the same
  // name and an entry does not by itself own its texture.
  textures.emplace(material.texturePath, texture);
  return texture;
}

}  // namespace tumble
