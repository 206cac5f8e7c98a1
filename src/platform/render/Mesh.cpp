/*
 * Turns scene data into triangle meshes and keeps what is derived from a mesh's arrays in step
 * with them. A description is first looked up by its JSON text in a table shared by the whole
 * process; on a miss it is built as a primitive or as a composite, whose parts go back through the
 * same lookup. The mesh methods share a revision counter: Append ends by raising it through
 * MarkModified, and Bounds measures again when the counter differs from the one it last saw.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/FieldError.h"
#include "platform/reflect/LoadContext.h"
#include "platform/reflect/ValueText.h"
#include "platform/render/MeshFactory.h"

namespace tumble {

namespace {

// Remembers every key it is asked for, so that keys nobody asked for can be rejected after the
// build. It holds references to data and context, so both must outlive it.
class PrimitiveReader {
 public:
  PrimitiveReader(const nlohmann::json& data, LoadContext& context) : data(data), context(context) {}

  // A missing key gives the fallback; a key holding null counts as present and goes to the codec.
  float Number(const char* key, float fallback) {
    used.push_back(key);
    return data.contains(key) ? FieldCodec<float>::Read(data[key], context) : fallback;
  }
  int Count(const char* key, int fallback) {
    used.push_back(key);
    return data.contains(key) ? FieldCodec<int>::Read(data[key], context) : fallback;
  }
  Vector3 Size(const char* key, const Vector3& fallback) {
    used.push_back(key);
    return data.contains(key) ? FieldCodec<Vector3>::Read(data[key], context) : fallback;
  }
  MeshFactory::Axis Axis() {
    used.push_back("axis");
    if (!data.contains("axis")) return MeshFactory::Axis::Y;
    const nlohmann::json& axis = data["axis"];
    // A value that is not a string equals none of the three and reaches the throw.
    if (axis == "x") return MeshFactory::Axis::X;
    if (axis == "y") return MeshFactory::Axis::Y;
    if (axis == "z") return MeshFactory::Axis::Z;
    throw FieldError("expected an axis \"x\", \"y\" or \"z\", got " + ValueText::Of(axis));
  }
  // Misspelt keys would otherwise fall back to defaults without a word.
  void RejectUnknownKeys() const {
    for (const auto& [key, value] : data.items()) {
      if (key == "primitive") continue;
      bool known = false;
      for (const char* k : used) known = known || key == k;
      if (!known) throw FieldError("unexpected key " + ValueText::Quoted(key) + " for a " + ValueText::Of(data["primitive"]));
    }
  }

 private:
  const nlohmann::json& data;
  LoadContext& context;
  std::vector<const char*> used;
};

std::shared_ptr<Mesh> BuildPrimitive(const std::string& primitive, const nlohmann::json& data, LoadContext& context) {
  PrimitiveReader in(data, context);
  std::shared_ptr<Mesh> mesh;
  if (primitive == "box") {
    mesh = MeshFactory::Box(in.Size("size", Vector3::One()));
  } else if (primitive == "sphere") {
    // Read in its own statement because C++ leaves the evaluation order of arguments open: a bad
    // radius is reported ahead of bad counts.
    const float radius = in.Number("radius", 0.5f);
    mesh = MeshFactory::Sphere(radius, in.Count("segments", 32), in.Count("rings", 16));
  } else if (primitive == "capsule") {
    const float radius = in.Number("radius", 0.5f);
    const float height = in.Number("height", 2.0f);
    const MeshFactory::Axis axis = in.Axis();
    mesh = MeshFactory::Capsule(radius, height, axis, in.Count("segments", 24), in.Count("rings", 8));
  } else if (primitive == "cylinder") {
    const float radius = in.Number("radius", 0.5f);
    mesh = MeshFactory::Cylinder(radius, in.Number("height", 2.0f), in.Count("segments", 32));
  } else if (primitive == "cone") {
    const float radius = in.Number("radius", 0.5f);
    mesh = MeshFactory::Cone(radius, in.Number("height", 1.0f), in.Count("segments", 32));
  } else if (primitive == "plane") {
    const float width = in.Number("width", 10.0f);
    mesh = MeshFactory::Plane(width, in.Number("depth", 10.0f), in.Count("subdivisions", 1));
  } else if (primitive == "roundedBox") {
    const Vector3 size = in.Size("size", Vector3::One());
    mesh = MeshFactory::RoundedBox(size, in.Number("radius", 0.1f), in.Count("segments", 16));
  } else {
    throw FieldError("expected a primitive box, sphere, capsule, cylinder, cone, plane or roundedBox, got " +
                     ValueText::Quoted(primitive));
  }
  // Must follow the branches above, which fill the list of known keys: a sphere asks for radius,
  // segments and rings, so height is refused. A size the factory rejects is therefore reported
  // before a stray key.
  if (data.is_object()) in.RejectUnknownKeys();
  return mesh;
}

std::shared_ptr<Mesh> BuildMesh(const nlohmann::json& data, LoadContext& context);

std::shared_ptr<Mesh> BuildComposite(const nlohmann::json& data, LoadContext& context) {
  // BuildMesh has already found the parts key, which operator[] on a const json requires. An empty
  // list passes and gives an empty mesh.
  if (data.size() != 1 || !data["parts"].is_array()) throw FieldError("expected {\"parts\": [...]} and no other keys");
  std::vector<MeshPart> parts;
  for (const nlohmann::json& part : data["parts"]) {
    if (!part.is_object() || !part.contains("mesh")) throw FieldError("expected each part to be {\"mesh\": ...}");
    Vector3 position, scale = Vector3::One();
    Quaternion rotation;
    for (const auto& [key, value] : part.items()) {
      if (key == "position") position = FieldCodec<Vector3>::Read(value, context);
      else if (key == "rotation") rotation = FieldCodec<Quaternion>::Read(value, context);
      else if (key == "scale") scale = FieldCodec<Vector3>::Read(value, context);
      else if (key != "mesh") throw FieldError("unexpected key " + ValueText::Quoted(key) + " in a mesh part");
    }
    // Parts use the cache too and may themselves be composites. The list keeps them alive until
    // Merge has copied their vertices.
    parts.push_back({BuildMesh(part["mesh"], context), Matrix4x4::TRS(position, rotation, scale)});
  }
  return MeshFactory::Merge(parts);
}

// Equal descriptions share one mesh, and so one upload to the GPU.
std::unordered_map<std::string, std::weak_ptr<Mesh>>& Built() {
  // Weak pointers let a mesh die with its last user; its entry stays and is filled again on the
  // next request.
  static std::unordered_map<std::string, std::weak_ptr<Mesh>> meshes;
  return meshes;
}

std::shared_ptr<Mesh> BuildMesh(const nlohmann::json& data, LoadContext& context) {
  // The default json type sorts object keys, so the order they were written in does not matter.
  // Different spellings still count as different: "box" and {"primitive": "box"} give two meshes.
  const std::string key = data.dump();
  // Nested parts insert into this map while the reference is held; unordered_map keeps references
  // to its elements valid through a rehash. If the build throws, the entry stays empty and the
  // next request tries again.
  std::weak_ptr<Mesh>& cached = Built()[key];
  if (std::shared_ptr<Mesh> existing = cached.lock()) return existing;
  std::shared_ptr<Mesh> mesh;
  try {
    if (data.is_string()) {
      mesh = BuildPrimitive(data.get<std::string>(), nlohmann::json::object(), context);
    } else if (data.is_object() && data.contains("parts")) {
      mesh = BuildComposite(data, context);
    } else if (data.is_object() && data.contains("primitive") && data["primitive"].is_string()) {
      mesh = BuildPrimitive(data["primitive"].get<std::string>(), data, context);
    } else {
      throw FieldError("expected a mesh: a primitive name, {\"primitive\": ...} or {\"parts\": [...]}, got " +
                       codec_detail::KindOf(data));
    }
  } catch (const std::invalid_argument& e) {
    // The factory rejects sizes that are not positive and finite with this exception.
    throw FieldError(e.what());
  }
  mesh->name = data.is_string() ? data.get<std::string>() : key;
  cached = mesh;
  return mesh;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::FromSceneData(const nlohmann::json& data, LoadContext& context) {
  return BuildMesh(data, context);
}

BoundingSphere Mesh::Bounds() const {
  // The stored revision starts at the largest 64-bit value, so the first call at revision 0 does
  // measure.
  if (boundsRevision_ == revision) return bounds_;
  bounds_ = BoundingSphere{};
  if (!positions.empty()) {
    Vector3 low = positions.front(), high = positions.front();
    for (const Vector3& p : positions) {
      for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], p[axis]);
        high[axis] = std::max(high[axis], p[axis]);
      }
    }
    // For a unit box low is -0.5 and high 0.5 on each axis, so the centre is the origin, the
    // largest squared distance 0.75 and the radius about 0.866.
    bounds_.centre = (low + high) * 0.5f;
    float farthest = 0.0f;
    for (const Vector3& p : positions) farthest = std::max(farthest, (p - bounds_.centre).sqrMagnitude());
    bounds_.radius = std::sqrt(farthest);
  }
  boundsRevision_ = revision;
  return bounds_;
}

const Mesh::Lod* Mesh::CoarsestFor(float screenRadius) const {
  const Lod* chosen = nullptr;
  for (const Lod& lod : lods) {
    // Relies on limits that shrink along the list: with 26 and 6, a radius of 10 picks the first
    // and 4 the second. The negated test also stops on NaN, leaving the full mesh.
    if (!(screenRadius <= lod.maxScreenRadius) || !lod.mesh) break;
    chosen = &lod;
  }
  return chosen;
}

void Mesh::MarkModified() {
  ++revision;
  lods.clear();
  unit.reset();
  unitScale = Vector3::One();
}

// An empty mesh passes.
bool Mesh::IsValid() const {
  if (normals.size() != positions.size() || uvs.size() != positions.size()) return false;
  if (indices.size() % 3 != 0) return false;
  for (const std::uint32_t i : indices) {
    if (i >= positions.size()) return false;
  }
  return true;
}

// The other mesh must not be this one, as its arrays are read while these grow.
void Mesh::Append(const Mesh& other, const Matrix4x4& transform) {
  // Normals need the inverse transpose: rows of the inverse are its transposed columns.
  const Matrix4x4 inverse = transform.InverseAffine();
  const Vector3 c0 = transform.MultiplyVector(Vector3::Right());
  const Vector3 c1 = transform.MultiplyVector(Vector3::Up());
  const Vector3 c2 = transform.MultiplyVector(Vector3::Forward());
  // This is the determinant of the linear part; a scale of (-1, 1, 1) gives -1.
  const bool mirrored = Vector3::Dot(Vector3::Cross(c0, c1), c2) < 0.0f;

  // Taken before any vertex is added: with 4 vertices present, the other mesh's index 0 becomes 4.
  const auto base = static_cast<std::uint32_t>(positions.size());
  positions.reserve(positions.size() + other.positions.size());
  normals.reserve(normals.size() + other.normals.size());
  for (const Vector3& p : other.positions) positions.push_back(transform.MultiplyPoint(p));
  for (const Vector3& n : other.normals) {
    // Scaling x by 2 turns a normal along (1, 1, 0) towards (0.5, 1, 0), which stays perpendicular
    // to the stretched surface.
    const Vector3 t{inverse(0, 0) * n.x + inverse(1, 0) * n.y + inverse(2, 0) * n.z,
                    inverse(0, 1) * n.x + inverse(1, 1) * n.y + inverse(2, 1) * n.z,
                    inverse(0, 2) * n.x + inverse(1, 2) * n.y + inverse(2, 2) * n.z};
    normals.push_back(Vector3::Normalize(t));
  }
  uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
  indices.reserve(indices.size() + other.indices.size());
  for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    indices.push_back(base + other.indices[i]);
    indices.push_back(base + other.indices[mirrored ? i + 2 : i + 1]);
    indices.push_back(base + other.indices[mirrored ? i + 1 : i + 2]);
  }
  MarkModified();
}

}  // namespace tumble
