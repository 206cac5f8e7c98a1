#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/storage/KeyValueStore.h"

namespace tumble {

// Settings that last only as long as the process: the fallback when nothing can be saved.
class MemoryKeyValueStore final : public KeyValueStore {
 public:
  std::optional<int> FindInt(const std::string& key) override;
  void SetInt(const std::string& key, int value) override;
  void DeleteKey(const std::string& key) override;

 private:
  std::map<std::string, int> values_;
};

}  // namespace tumble
