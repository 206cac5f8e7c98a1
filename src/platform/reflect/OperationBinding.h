#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/TypeInfo.h"

namespace tumble {

// A call that scene data wires to a control: target component, operation, and an
// optional int or bool argument. Read from
//   {"target": "Canvas/Shop", "component": "ShopAction", "operation": "RightStep", "argument": 1}
// The component "GameObject" names the target object itself, whose one operation is
//   {"target": "Canvas/Shop", "component": "GameObject", "operation": "SetActive", "argument": false}
// The operation and its argument are checked when the scene loads.
struct OperationBinding {
  Ref<Component> target;
  // Set instead of target for the object's own SetActive.
  Ref<GameObject> targetObject;
  std::string operation;
  int argument = 0;

  bool IsSet() const { return !operation.empty(); }
  // Calls the operation under the target's guard; a destroyed target logs one error line.
  void Invoke() const;
};

template <>
struct FieldCodec<OperationBinding> {
  static constexpr const char* kName = "binding";
  static OperationBinding Read(const nlohmann::json& j, LoadContext& ctx, OperationBinding* into);
  static void Write(const OperationBinding& b, nlohmann::json& out);
};

}  // namespace tumble
