/*
 * Keeps integers in a map by key: setting a key again overwrites its value, and an absent key
 * reads as nullopt.
 */
#include "platform/storage/MemoryKeyValueStore.h"

namespace tumble {

std::optional<int> MemoryKeyValueStore::FindInt(const std::string& key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryKeyValueStore::SetInt(const std::string& key, int value) { values_[key] = value; }

void MemoryKeyValueStore::DeleteKey(const std::string& key) { values_.erase(key); }

}  // namespace tumble
