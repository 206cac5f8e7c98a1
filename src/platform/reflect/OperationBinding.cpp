/*
 * Reads, writes and runs a binding: a named operation with an optional argument on a component, or
 * SetActive on an object itself. Read checks the JSON at once but leaves the target to a deferred
 * resolver, since objects are looked up by path later. Invoke and Write then tell the two forms
 * apart by whether targetObject was set.
 */
#include "platform/reflect/OperationBinding.h"

#include <nlohmann/json.hpp>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace tumble {

namespace {

// The pseudo component that names the target object itself, and its one operation.
constexpr const char* kObjectComponent = "GameObject";
constexpr const char* kSetActive = "SetActive";

}  // namespace

void OperationBinding::Invoke() const {
  if (!IsSet()) return;
  // A targetObject that was set but no longer resolves still takes this branch, so the error names
  // the object and not a missing component.
  if (!targetObject.IsSetTo(nullptr)) {
    GameObject* object = targetObject.TryGet();
    if (object == nullptr) {
      Debug::LogError("binding to GameObject." + operation + ": the target object is missing or destroyed");
      return;
    }
    object->SetActive(argument != 0);
    return;
  }
  Component* c = target.TryGet();
  if (c == nullptr) {
    Debug::LogError("binding to '" + operation + "': the target component is missing or destroyed");
    return;
  }
  // A component without type info ends in the same error as one whose type lacks the operation.
  const OperationInfo* op = c->typeInfo() != nullptr ? c->typeInfo()->FindOperation(operation) : nullptr;
  if (op == nullptr) {
    Debug::LogError("binding: " + c->TypeName() + " has no operation '" + operation + "'");
    return;
  }
  Scene::Guard(*c, operation.c_str(), [&] { op->call(*c, argument); });
}

// The resolvers write through `into` after this returns, so it must be the address where the
// caller stores the result, and that element must not move before references are resolved.
OperationBinding FieldCodec<OperationBinding>::Read(const nlohmann::json& j, LoadContext& ctx, OperationBinding* into) {
  OperationBinding b;
  if (j.is_null()) return b;
  // Each contains() test has to precede its lookup, because [] on a const JSON object requires the
  // key to exist.
  if (!j.is_object() || !j.contains("target") || !j["target"].is_string() || !j.contains("component") ||
      !j["component"].is_string() || !j.contains("operation") || !j["operation"].is_string()) {
    throw FieldError("expected a binding {\"target\": path, \"component\": type, \"operation\": name[, \"argument\": int or bool]}");
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "target" && it.key() != "component" && it.key() != "operation" && it.key() != "argument") {
      throw FieldError("unknown key '" + it.key() + "' in a binding");
    }
  }
  b.operation = j["operation"].get<std::string>();
  // The kind is kept apart from the value, since true and 1 are both stored as 1 and only the kind
  // can be matched with what the operation takes.
  ArgumentKind given = ArgumentKind::None;
  if (j.contains("argument")) {
    if (j["argument"].is_boolean()) {
      given = ArgumentKind::Bool;
      b.argument = j["argument"].get<bool>() ? 1 : 0;
    } else if (j["argument"].is_number_integer()) {
      given = ArgumentKind::Int;
      b.argument = codec_detail::Integer(j["argument"]);
    } else {
      throw FieldError("expected the binding's argument to be an integer or a bool");
    }
  }
  const std::string typeName = j["component"].get<std::string>();
  const std::string operation = b.operation;
  // SetActive is known without an object, so its name and argument are checked right here;
  // component operations wait until the component is found.
  if (typeName == kObjectComponent) {
    if (operation != kSetActive) throw FieldError("GameObject has no operation '" + operation + "' (only SetActive)");
    if (given != ArgumentKind::Bool) throw FieldError("'SetActive' takes a bool argument");
    ctx.DeferReference(j["target"].get<std::string>(), [into](GameObject* object) { into->targetObject = object; });
    return b;
  }
  // Captures copies of the locals, which are gone by the time this runs.
  ctx.DeferReference(j["target"].get<std::string>(), [into, typeName, operation, given](GameObject* object) {
    for (const auto& c : object->components()) {
      const TypeInfo* type = c->typeInfo();
      // The first component with this type name decides: if its operation or argument does not
      // fit, later ones are not tried.
      if (type == nullptr || type->name != typeName) continue;
      const OperationInfo* op = type->FindOperation(operation);
      if (op == nullptr) throw FieldError(typeName + " has no operation '" + operation + "'");
      if (op->argument != given) {
        // Indexed by ArgumentKind, so the order must follow that enum's values.
        const char* names[] = {"no argument", "an int argument", "a bool argument"};
        throw FieldError("'" + operation + "' takes " + names[static_cast<int>(op->argument)]);
      }
      into->target = c.get();
      return;
    }
    throw FieldError("the object '" + object->name + "' has no " + typeName);
  });
  return b;
}

void FieldCodec<OperationBinding>::Write(const OperationBinding& b, nlohmann::json& out) {
  if (!b.IsSet()) {
    out = nullptr;
    return;
  }
  out = {{"operation", b.operation}, {"argument", b.argument}};
  if (!b.targetObject.IsSetTo(nullptr)) {
    out["component"] = kObjectComponent;
    // Read accepts only a bool for SetActive, so a stored 1 goes out as true.
    out["argument"] = b.argument != 0;
    if (GameObject* object = b.targetObject.TryGet()) out["target"] = object->Path();
    return;
  }
  if (Component* c = b.target.TryGet()) {
    out["target"] = c->gameObject().Path();
    out["component"] = c->TypeName();
  }
}

}  // namespace tumble
