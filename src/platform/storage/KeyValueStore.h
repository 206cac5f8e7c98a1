#pragma once

#include <optional>
#include <string>

namespace tumble {

// The game's saved integer settings. Game code and tests hold this, never a concrete store,
// so a test can hand in a store of its own.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  virtual std::optional<int> FindInt(const std::string& key) = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;

  int GetInt(const std::string& key, int defaultValue = 0) { return FindInt(key).value_or(defaultValue); }
  bool HasKey(const std::string& key) { return FindInt(key).has_value(); }
};

}  // namespace tumble
