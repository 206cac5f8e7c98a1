/*
 * Finds a type's fields and operations by name with linear scans, and returns a field's value as
 * JSON.
 */
#include "platform/reflect/TypeInfo.h"

#include <nlohmann/json.hpp>

namespace tumble {

nlohmann::json FieldInfo::Get(const Component& c) const {
  nlohmann::json value;
  write(c, value);
  return value;
}

// Returns null for an unknown name; the pointer lasts until fields is changed.
const FieldInfo* TypeInfo::FindField(const std::string& fieldName) const {
  for (const FieldInfo& f : fields) {
    if (f.name == fieldName) return &f;
  }
  return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(const std::string& operationName) const {
  for (const OperationInfo& o : operations) {
    if (o.name == operationName) return &o;
  }
  return nullptr;
}

}  // namespace tumble
