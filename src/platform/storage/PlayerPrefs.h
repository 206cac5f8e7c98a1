#pragma once

#include <filesystem>
#include <string>

#include "platform/storage/KeyValueStore.h"

namespace tumble {

// The settings the game reads and writes, bound to one store for the session. Until a store is
// open the calls still work, in memory, after one warning.
class PlayerPrefs {
 public:
  static constexpr const char* kFileName = "settings.db";

  // Opens <dataDir>/settings.db. When that fails, logs an error and keeps settings in memory
  // for the session. Returns whether settings will be saved.
  static bool Open(const std::filesystem::path& dataDir);
  // Binds a store the caller owns; it must outlive the binding (until Close, Open or Use).
  static void Use(KeyValueStore& store);
  static void Close();

  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
};

}  // namespace tumble
