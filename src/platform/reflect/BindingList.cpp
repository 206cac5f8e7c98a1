#include "platform/reflect/BindingList.h"

#include <nlohmann/json.hpp>

namespace tumble {

void BindingList::Invoke() const {
  // A call may change the list's owner (a scene switch waits for the frame's end, but a
  // binding may destroy or rebuild the control): run a copy.
  const std::vector<OperationBinding> snapshot = calls;
  for (const OperationBinding& call : snapshot) call.Invoke();
}

void FieldCodec<BindingList>::ReadInto(const nlohmann::json& j, LoadContext& ctx, BindingList& into) {
  into.calls.clear();
  if (j.is_null()) return;
  if (j.is_object()) {
    into.calls.resize(1);
    into.calls[0] = FieldCodec<OperationBinding>::Read(j, ctx, &into.calls[0]);
    return;
  }
  if (!j.is_array()) throw FieldError("expected a binding, an array of bindings or null, got " + codec_detail::KindOf(j));
  // Sized once, before any reference is deferred: the resolvers keep element addresses.
  into.calls.resize(j.size());
  const std::string base = ctx.currentPath;
  for (size_t i = 0; i < j.size(); ++i) {
    ctx.currentPath = base + "/" + std::to_string(i);
    into.calls[i] = FieldCodec<OperationBinding>::Read(j[i], ctx, &into.calls[i]);
  }
  ctx.currentPath = base;
}

void FieldCodec<BindingList>::Write(const BindingList& list, nlohmann::json& out) {
  out = nlohmann::json::array();
  for (const OperationBinding& call : list.calls) FieldCodec<OperationBinding>::Write(call, codec_detail::Append(out));
}

}  // namespace tumble
