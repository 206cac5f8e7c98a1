#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/reflect/TypeBuilder.h"
#include "platform/reflect/TypeInfo.h"

namespace tumble {

// Every component type that scene files, delayed calls and the inspector can name.
// The app registers all of them at start-up; tests register what they use.
class TypeRegistry {
 public:
  static TypeRegistry& Instance();

  // T provides `static void Reflect(TypeBuilder<T>&)`; registering twice is harmless.
  template <class T>
  const TypeInfo& Register(const std::string& name) {
    if (const TypeInfo* existing = Find(name)) return *existing;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    TypeBuilder<T> builder(*info);
    T::Reflect(builder);
    const TypeInfo& ref = *info;
    byType_[std::type_index(typeid(T))] = &ref;
    byName_[name] = std::move(info);
    return ref;
  }

  const TypeInfo* Find(const std::string& name) const;
  const TypeInfo* Find(std::type_index type) const;
  std::vector<std::string> Names() const;

 private:
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::unordered_map<std::type_index, const TypeInfo*> byType_;
};

}  // namespace tumble
