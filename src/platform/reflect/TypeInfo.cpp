#include "platform/reflect/TypeInfo.h"

namespace tumble {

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
