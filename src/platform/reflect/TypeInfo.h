#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/reflect/FieldRange.h"

namespace tumble {

class Component;
class LoadContext;

// How a field reaches scene data: set from files and the inspector, or shown read-only.
enum class FieldAccess { SceneData, ReadOnly };

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::string group;
  FieldAccess access = FieldAccess::SceneData;
  // Bounds of a number or vector field that the engine cannot work outside of.
  std::optional<FieldRange> range;
  // Scene data into the field (throws FieldError with what was expected when the value
  // does not fit), and the field out as scene data; TypeBuilder makes both.
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
  std::function<void(const Component&, nlohmann::json& out)> write;
  // Gives references and lists their field name for missing-reference messages.
  std::function<void(Component&)> stampName;

  // The field's value as scene data: the inspector, --watch, tests.
  nlohmann::json Get(const Component& c) const;
  void Set(Component& c, const nlohmann::json& value, LoadContext& ctx) const { read(c, value, ctx); }
};

enum class ArgumentKind { None, Int, Bool };

// An operation callable by name: delayed calls, UI bindings, the inspector.
struct OperationInfo {
  std::string name;
  ArgumentKind argument = ArgumentKind::None;
  std::function<void(Component&, int)> call;
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;

  const FieldInfo* FindField(const std::string& fieldName) const;
  const OperationInfo* FindOperation(const std::string& operationName) const;
};

}  // namespace tumble
