#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Color.h"
#include "platform/core/GameObject.h"
#include "platform/core/List.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/reflect/FieldError.h"
#include "platform/reflect/LoadContext.h"

namespace tumble {

// Converts a field between its C++ type and scene data. Specialise it for a new value
// type with
//   static T Read(const nlohmann::json& j, LoadContext& ctx);   // throws FieldError
//   static void Write(const T& value, nlohmann::json& out);
// defined in a .cpp file: the headers that components include see only the JSON
// library's declarations. Enums give names through EnumNames, assets load through
// T::FromSceneData.
template <class T, class Enable = void>
struct FieldCodec;

template <class E>
struct EnumNames;  // static constexpr const char* names[] = {...}; values 0..n-1

// The pieces of scene data the codecs share. The templates below reach JSON values only
// through these, so a component's source compiles without the JSON library's definitions.
namespace codec_detail {

// "a number", "an array of 3"...: what a value is, for error messages.
std::string KindOf(const nlohmann::json& j);
// A float from scene data: a number that stays finite as a float (1e39 would turn into
// infinity and spread NaN through the physics).
float Number(const nlohmann::json& j, const char* what);
int Integer(const nlohmann::json& j);
// n numbers (at most 4), each a finite float.
std::array<float, 4> Numbers(const nlohmann::json& j, std::size_t n, const char* what);

bool IsNull(const nlohmann::json& j);
// The length of a list's array; FieldError when j is no array.
std::size_t ArraySize(const nlohmann::json& j);
const nlohmann::json& Element(const nlohmann::json& j, std::size_t index);
// The position of j among names; FieldError listing them when it is none of them.
int EnumIndex(const nlohmann::json& j, const char* const* names, std::size_t count);
// A reference is the path of an object, or null (resolve is then never called).
void DeferReference(const nlohmann::json& j, LoadContext& ctx, LoadContext::Resolver resolve);

void WriteNull(nlohmann::json& out);
void WriteText(nlohmann::json& out, const std::string& text);
// Makes out an empty array; Append adds a null element and returns it to be written.
void WriteArray(nlohmann::json& out);
nlohmann::json& Append(nlohmann::json& array);

}  // namespace codec_detail

template <>
struct FieldCodec<float> {
  static constexpr const char* kName = "float";
  static float Read(const nlohmann::json& j, LoadContext& ctx);
  static void Write(float v, nlohmann::json& out);
};

template <>
struct FieldCodec<int> {
  static constexpr const char* kName = "int";
  static int Read(const nlohmann::json& j, LoadContext& ctx);
  static void Write(int v, nlohmann::json& out);
};

template <>
struct FieldCodec<bool> {
  static constexpr const char* kName = "bool";
  static bool Read(const nlohmann::json& j, LoadContext& ctx);
  static void Write(bool v, nlohmann::json& out);
};

template <>
struct FieldCodec<std::string> {
  static constexpr const char* kName = "string";
  static std::string Read(const nlohmann::json& j, LoadContext& ctx);
  static void Write(const std::string& v, nlohmann::json& out);
};

// Layout values (anchors, pivots, sizes, positions) are written [x, y].
template <>
struct FieldCodec<Vector2> {
  static constexpr const char* kName = "Vector2";
  static Vector2 Read(const nlohmann::json& j, LoadContext& ctx);
  static void Write(const Vector2& v, nlohmann::json& out);
};

template <>
struct FieldCodec<Vector3> {
  static constexpr const char* kName = "Vector3";
  static Vector3 Read(const nlohmann::json& j, LoadContext& ctx);
  static void Write(const Vector3& v, nlohmann::json& out);
};

// A rotation is [x, y, z, w] as written (kept unnormalised), or {"euler": [x, y, z]} in degrees.
template <>
struct FieldCodec<Quaternion> {
  static constexpr const char* kName = "Quaternion";
  static Quaternion Read(const nlohmann::json& j, LoadContext& ctx);
  static void Write(const Quaternion& q, nlohmann::json& out);
};

// [r, g, b] (opaque) or [r, g, b, a].
template <>
struct FieldCodec<Color> {
  static constexpr const char* kName = "Color";
  static Color Read(const nlohmann::json& j, LoadContext& ctx);
  static void Write(const Color& c, nlohmann::json& out);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr const char* kName = "enum";
  static E Read(const nlohmann::json& j, LoadContext&) {
    return static_cast<E>(codec_detail::EnumIndex(j, EnumNames<E>::names, std::size(EnumNames<E>::names)));
  }
  static void Write(E v, nlohmann::json& out) {
    codec_detail::WriteText(out, EnumNames<E>::names[static_cast<int>(v)]);
  }
};

// A reference is the path of an object ("Player/Root"), or null; a component reference
// takes the first component of its type on that object.
template <class T>
struct FieldCodec<Ref<T>> {
  static constexpr const char* kName = "reference";
  static Ref<T> Read(const nlohmann::json& j, LoadContext& ctx, Ref<T>* target) {
    codec_detail::DeferReference(j, ctx, [target](GameObject* object) {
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
  static void Write(const Ref<T>& r, nlohmann::json& out) {
    T* t = r.TryGet();
    if (t == nullptr) {
      codec_detail::WriteNull(out);
    } else if constexpr (std::is_same_v<T, GameObject>) {
      codec_detail::WriteText(out, t->Path());
    } else {
      codec_detail::WriteText(out, t->gameObject().Path());
    }
  }
};

// Assets (sound clips, materials, meshes) are shared and load through their own type.
template <class T>
struct FieldCodec<std::shared_ptr<T>> {
  static constexpr const char* kName = "asset";
  static std::shared_ptr<T> Read(const nlohmann::json& j, LoadContext& ctx) {
    if (codec_detail::IsNull(j)) return nullptr;
    return T::FromSceneData(j, ctx);
  }
  static void Write(const std::shared_ptr<T>& a, nlohmann::json& out) {
    if (a) {
      codec_detail::WriteText(out, a->SceneDataName());
    } else {
      codec_detail::WriteNull(out);
    }
  }
};

}  // namespace tumble
