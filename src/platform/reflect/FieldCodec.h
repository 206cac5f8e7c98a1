#pragma once

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/core/Color.h"
#include "platform/core/GameObject.h"
#include "platform/core/List.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/FieldError.h"
#include "platform/reflect/LoadContext.h"
#include "platform/reflect/ValueText.h"

namespace tumble {

// Converts a field between its C++ type and scene data. Specialise it for a new value
// type; enums give names through EnumNames, assets load through T::FromSceneData.
template <class T, class Enable = void>
struct FieldCodec;

template <class E>
struct EnumNames;  // static constexpr const char* names[] = {...}; values 0..n-1

namespace codec_detail {

inline std::string KindOf(const nlohmann::json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a bool";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "an array of " + std::to_string(j.size());
  return "an object";
}

// A float from scene data: a number that stays finite as a float (1e39 would turn into
// infinity and spread NaN through the physics).
inline float Number(const nlohmann::json& j, const char* what) {
  if (!j.is_number()) throw FieldError(std::string("expected ") + what + ", got " + KindOf(j));
  const float v = j.get<float>();
  if (!std::isfinite(v)) {
    throw FieldError(std::string("expected ") + what + " within the float range, got " + ValueText::Of(j));
  }
  return v;
}

inline int Integer(const nlohmann::json& j) {
  if (!j.is_number_integer()) throw FieldError("expected an integer, got " + KindOf(j));
  const bool fits = j.is_number_unsigned() ? j.get<std::uint64_t>() <= std::uint64_t{INT_MAX}
                                           : j.get<std::int64_t>() >= INT_MIN && j.get<std::int64_t>() <= INT_MAX;
  if (!fits) throw FieldError("expected an integer from " + std::to_string(INT_MIN) + " to " +
                              std::to_string(INT_MAX) + ", got " + ValueText::Of(j));
  return j.get<int>();
}

// n numbers, each a finite float.
inline std::array<float, 4> Numbers(const nlohmann::json& j, size_t n, const char* what) {
  if (!j.is_array() || j.size() != n) throw FieldError(std::string("expected ") + what + ", got " + KindOf(j));
  std::array<float, 4> out{};
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) throw FieldError(std::string("expected ") + what + ", got an array with " + KindOf(j[i]));
    out[i] = Number(j[i], what);
  }
  return out;
}

}  // namespace codec_detail

template <>
struct FieldCodec<float> {
  static constexpr const char* kName = "float";
  static float Read(const nlohmann::json& j, LoadContext&) { return codec_detail::Number(j, "a number"); }
  static nlohmann::json Write(float v) { return v; }
};

template <>
struct FieldCodec<int> {
  static constexpr const char* kName = "int";
  static int Read(const nlohmann::json& j, LoadContext&) {
    return codec_detail::Integer(j);
  }
  static nlohmann::json Write(int v) { return v; }
};

template <>
struct FieldCodec<bool> {
  static constexpr const char* kName = "bool";
  static bool Read(const nlohmann::json& j, LoadContext&) {
    if (!j.is_boolean()) throw FieldError("expected true or false, got " + codec_detail::KindOf(j));
    return j.get<bool>();
  }
  static nlohmann::json Write(bool v) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static constexpr const char* kName = "string";
  static std::string Read(const nlohmann::json& j, LoadContext&) {
    if (!j.is_string()) throw FieldError("expected a string, got " + codec_detail::KindOf(j));
    return j.get<std::string>();
  }
  static nlohmann::json Write(const std::string& v) { return v; }
};

template <>
struct FieldCodec<Vector3> {
  static constexpr const char* kName = "Vector3";
  static Vector3 Read(const nlohmann::json& j, LoadContext&) {
    const auto v = codec_detail::Numbers(j, 3, "a vector [x, y, z]");
    return {v[0], v[1], v[2]};
  }
  static nlohmann::json Write(const Vector3& v) { return {v.x, v.y, v.z}; }
};

// A rotation is [x, y, z, w] as written (kept unnormalised), or {"euler": [x, y, z]} in degrees.
template <>
struct FieldCodec<Quaternion> {
  static constexpr const char* kName = "Quaternion";
  static Quaternion Read(const nlohmann::json& j, LoadContext&) {
    if (j.is_object()) {
      if (j.size() != 1 || !j.contains("euler")) throw FieldError("expected a rotation {\"euler\": [x, y, z]}");
      const auto e = codec_detail::Numbers(j["euler"], 3, "euler angles [x, y, z]");
      return Quaternion::Euler(e[0], e[1], e[2]);
    }
    const auto q = codec_detail::Numbers(j, 4, "a rotation [x, y, z, w] or {\"euler\": [x, y, z]}");
    return {q[0], q[1], q[2], q[3]};
  }
  static nlohmann::json Write(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
};

template <>
struct FieldCodec<Color> {
  static constexpr const char* kName = "Color";
  static Color Read(const nlohmann::json& j, LoadContext&) {
    const size_t n = j.is_array() && j.size() == 3 ? 3 : 4;
    const auto c = codec_detail::Numbers(j, n, "a colour [r, g, b] or [r, g, b, a]");
    return {c[0], c[1], c[2], n == 3 ? 1.0f : c[3]};
  }
  static nlohmann::json Write(const Color& c) { return {c.r, c.g, c.b, c.a}; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr const char* kName = "enum";
  static E Read(const nlohmann::json& j, LoadContext&) {
    std::string options;
    int index = 0;
    for (const char* n : EnumNames<E>::names) {
      if (j.is_string() && j.get_ref<const std::string&>() == n) return static_cast<E>(index);
      options += (index ? ", " : "") + std::string("\"") + n + "\"";
      ++index;
    }
    throw FieldError("expected one of " + options + ", got " +
                     (j.is_string() ? ValueText::Of(j) : codec_detail::KindOf(j)));
  }
  static nlohmann::json Write(E v) { return EnumNames<E>::names[static_cast<int>(v)]; }
};

// A reference is the path of an object ("Player/Root"), or null; a component reference
// takes the first component of its type on that object.
template <class T>
struct FieldCodec<Ref<T>> {
  static constexpr const char* kName = "reference";
  static Ref<T> Read(const nlohmann::json& j, LoadContext& ctx, Ref<T>* target) {
    if (j.is_null()) return {};
    if (!j.is_string()) throw FieldError("expected an object path or null, got " + codec_detail::KindOf(j));
    ctx.DeferReference(j.get<std::string>(), [target](GameObject* object) {
      if constexpr (std::is_same_v<T, GameObject>) {
        *target = object;
      } else {
        T* c = object->GetComponent<T>();
        if (c == nullptr) throw FieldError("the object '" + object->name + "' has no component of the referenced type");
        *target = c;
      }
    });
    return {};
  }
  static nlohmann::json Write(const Ref<T>& r) {
    T* t = r.TryGet();
    if (t == nullptr) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) {
      return t->Path();
    } else {
      return t->gameObject().Path();
    }
  }
};

// Assets (sound clips, materials, meshes) are shared and load through their own type.
template <class T>
struct FieldCodec<std::shared_ptr<T>> {
  static constexpr const char* kName = "asset";
  static std::shared_ptr<T> Read(const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) return nullptr;
    return T::FromSceneData(j, ctx);
  }
  static nlohmann::json Write(const std::shared_ptr<T>& a) {
    if (!a) return nullptr;
    return a->SceneDataName();
  }
};

}  // namespace tumble
