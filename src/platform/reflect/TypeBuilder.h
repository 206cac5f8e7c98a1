#pragma once

#include <deque>
#include <string>
#include <type_traits>

#include "platform/core/Component.h"
#include "platform/reflect/BindingList.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/OperationBinding.h"
#include "platform/reflect/TypeInfo.h"
#include "platform/tasks/Task.h"

namespace tumble {

namespace reflect_detail {

template <class X>
struct IsRef : std::false_type {};
template <class X>
struct IsRef<Ref<X>> : std::true_type {};
template <class X>
struct IsList : std::false_type {};
template <class X>
struct IsList<List<X>> : std::true_type {};

template <class V>
void ReadInto(V& target, const nlohmann::json& j, LoadContext& ctx) {
  if constexpr (IsRef<V>::value || std::is_same_v<V, OperationBinding>) {
    target = FieldCodec<V>::Read(j, ctx, &target);
  } else if constexpr (std::is_same_v<V, BindingList>) {
    FieldCodec<V>::ReadInto(j, ctx, target);
  } else if constexpr (IsList<V>::value) {
    if (!j.is_array()) throw FieldError("expected an array, got " + codec_detail::KindOf(j));
    target.clear();
    target.resize(j.size());
    const std::string base = ctx.currentPath;
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.currentPath = base + "/" + std::to_string(i);
      ReadInto(target[i], j[i], ctx);
    }
    ctx.currentPath = base;
  } else {
    target = FieldCodec<V>::Read(j, ctx);
  }
}

template <class V>
nlohmann::json WriteOut(const V& value) {
  if constexpr (IsList<V>::value) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : value) out.push_back(WriteOut(e));
    return out;
  } else {
    return FieldCodec<V>::Write(value);
  }
}

template <class V>
std::string TypeNameOf() {
  if constexpr (IsList<V>::value) {
    return std::string("list of ") + TypeNameOf<typename V::value_type>();
  } else {
    return FieldCodec<V>::kName;
  }
}

}  // namespace reflect_detail

// Registers one component type's fields and operations, in declaration order:
//   static void Reflect(TypeBuilder<Foo>& t) { t.Field("speed", &Foo::speed); ... }
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // Labels the fields that follow, as the inspector groups them.
  TypeBuilder& Group(const std::string& label) {
    group_ = label;
    return *this;
  }

  // A tunable or reference that scene data sets.
  template <class V>
  TypeBuilder& Field(const std::string& name, V T::*member) {
    return Add(name, member, FieldAccess::SceneData);
  }

  // A number or vector tunable with the values the engine can work with: scene data and
  // the inspector outside them are refused with the range in the message.
  template <class V>
  TypeBuilder& Field(const std::string& name, V T::*member, FieldRange range) {
    static_assert(std::is_same_v<V, float> || std::is_same_v<V, Vector3>, "a range bounds a float or a Vector3");
    Add(name, member, FieldAccess::SceneData);
    FieldInfo& f = info_.fields.back();
    f.range = range;
    f.set = [member, range](Component& c, const nlohmann::json& j, LoadContext& ctx) {
      V value{};
      reflect_detail::ReadInto(value, j, ctx);
      range.Check(value);
      static_cast<T&>(c).*member = value;
    };
    return *this;
  }

  // State that scene data does not set, shown read-only by the inspector and --watch.
  template <class V>
  TypeBuilder& State(const std::string& name, V T::*member) {
    return Add(name, member, FieldAccess::ReadOnly);
  }

  // Read-only state computed by a getter (a body's velocity), for the inspector and --watch.
  template <class V>
  TypeBuilder& Property(const std::string& name, V (T::*getter)() const) {
    FieldInfo f;
    f.name = name;
    f.typeName = reflect_detail::TypeNameOf<std::decay_t<V>>();
    f.group = group_;
    f.access = FieldAccess::ReadOnly;
    f.get = [getter](const Component& c) { return reflect_detail::WriteOut((static_cast<const T&>(c).*getter)()); };
    f.set = [name](Component&, const nlohmann::json&, LoadContext&) {
      throw FieldError("'" + name + "' is computed and cannot be set");
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& Operation(const std::string& name, void (T::*method)()) {
    info_.operations.push_back({name, ArgumentKind::None, [method](Component& c, int) { (static_cast<T&>(c).*method)(); }});
    return *this;
  }
  TypeBuilder& Operation(const std::string& name, void (T::*method)(int)) {
    info_.operations.push_back(
        {name, ArgumentKind::Int, [method](Component& c, int arg) { (static_cast<T&>(c).*method)(arg); }});
    return *this;
  }
  TypeBuilder& Operation(const std::string& name, void (T::*method)(bool)) {
    info_.operations.push_back(
        {name, ArgumentKind::Bool, [method](Component& c, int arg) { (static_cast<T&>(c).*method)(arg != 0); }});
    return *this;
  }
  // An operation that returns a task: calling it by name starts the task on the component.
  template <class R, class = std::enable_if_t<std::is_same_v<R, Task>>>
  TypeBuilder& Operation(const std::string& name, R (T::*method)()) {
    info_.operations.push_back({name, ArgumentKind::None, [method](Component& c, int) {
                                  c.StartTask((static_cast<T&>(c).*method)());
                                }});
    return *this;
  }

 private:
  template <class V>
  TypeBuilder& Add(const std::string& name, V T::*member, FieldAccess access) {
    FieldInfo f;
    f.name = name;
    f.typeName = reflect_detail::TypeNameOf<V>();
    f.group = group_;
    f.access = access;
    f.get = [member](const Component& c) { return reflect_detail::WriteOut(static_cast<const T&>(c).*member); };
    f.set = [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
      reflect_detail::ReadInto(static_cast<T&>(c).*member, j, ctx);
    };
    if constexpr (reflect_detail::IsRef<V>::value || reflect_detail::IsList<V>::value) {
      const std::string* stable = &names_.emplace_back(name);
      f.stampName = [member, stable](Component& c) { (static_cast<T&>(c).*member).SetFieldName(stable->c_str()); };
      if constexpr (reflect_detail::IsList<V>::value) {
        // A list read from scene data has new elements, which take the field's name too.
        f.set = [member, stable](Component& c, const nlohmann::json& j, LoadContext& ctx) {
          reflect_detail::ReadInto(static_cast<T&>(c).*member, j, ctx);
          (static_cast<T&>(c).*member).SetFieldName(stable->c_str());
        };
      }
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeInfo& info_;
  std::string group_;
  // Field names outlive every component: the registry keeps its builders' names.
  static inline std::deque<std::string> names_;
};

}  // namespace tumble
