#pragma once

#include <vector>

#include "platform/reflect/FieldCodec.h"
#include "platform/reflect/OperationBinding.h"

namespace tumble {

// What a UI event calls: bindings run one after the other, in the order scene data lists
// them, so a back button can hide its screen, show another and move the camera in one
// click. Scene data gives one binding object, an array of them, or null.
struct BindingList {
  std::vector<OperationBinding> calls;

  bool IsSet() const { return !calls.empty(); }
  // Each call runs under its own guard: one that fails logs its line and the rest still run.
  void Invoke() const;
};

template <>
struct FieldCodec<BindingList> {
  static constexpr const char* kName = "bindings";
  // In place: the references resolve into the list's own elements once every object exists.
  static void ReadInto(const nlohmann::json& j, LoadContext& ctx, BindingList& into);
  static void Write(const BindingList& list, nlohmann::json& out);
};

}  // namespace tumble
