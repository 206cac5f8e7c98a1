/*
 * Answers lookups of registered component types by name or by C++ type, giving null for one that
 * was not registered.
 */
#include "platform/reflect/TypeRegistry.h"

#include <algorithm>

namespace tumble {

TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
  auto it = byName_.find(name);
  return it != byName_.end() ? it->second.get() : nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it != byType_.end() ? it->second : nullptr;
}

std::vector<std::string> TypeRegistry::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, info] : byName_) out.push_back(name);
  // The hash map's order is unspecified; sorting gives callers a stable list.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tumble
