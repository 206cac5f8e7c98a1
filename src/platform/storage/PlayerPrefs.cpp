/*
 * Forwards each settings call to the one store bound in a process-wide state. Open binds an SQLite
 * store, or an in-memory one if none can be opened, and Use binds the caller's store. While
 * neither is bound, calls go to a fallback store after a warning.
 */
#include "platform/storage/PlayerPrefs.h"

#include <memory>

#include "platform/core/Debug.h"
#include "platform/storage/MemoryKeyValueStore.h"
#include "platform/storage/SqliteKeyValueStore.h"

namespace tumble {

namespace {

struct PrefsState {
  std::unique_ptr<KeyValueStore> owned;
  KeyValueStore* current = nullptr;
  // Close does not clear these values, and Open does not copy them into the store it binds.
  MemoryKeyValueStore unbound;
  bool warnedUnbound = false;
};

PrefsState& State() {
  static PrefsState state;
  return state;
}

KeyValueStore& Current() {
  PrefsState& s = State();
  if (s.current != nullptr) return *s.current;
  if (!s.warnedUnbound) {
    Debug::LogWarning("PlayerPrefs: no settings store is open; settings are kept in memory and will not be saved");
    s.warnedUnbound = true;
  }
  return s.unbound;
}

}  // namespace

bool PlayerPrefs::Open(const std::filesystem::path& dataDir) {
  Close();
  PrefsState& s = State();
  const std::filesystem::path file = dataDir / kFileName;
  std::unique_ptr<SqliteKeyValueStore> opened = SqliteKeyValueStore::Open(file);
  // Read before the move below, which leaves opened null. A read-only file still gives a store, so
  // saved can be false without the fallback being used.
  const bool saved = opened != nullptr && opened->saves();
  std::unique_ptr<KeyValueStore> store = std::move(opened);
  if (store == nullptr) {
    Debug::LogError("PlayerPrefs: settings cannot be saved to " + file.string() +
                    "; keeping them in memory for this session");
    store = std::make_unique<MemoryKeyValueStore>();
  }
  s.owned = std::move(store);
  s.current = s.owned.get();
  return saved;
}

void PlayerPrefs::Use(KeyValueStore& store) {
  Close();
  State().current = &store;
}

void PlayerPrefs::Close() {
  PrefsState& s = State();
  // Unbound before the owned store is destroyed. A store bound through Use is not in owned, so it
  // is left alone.
  s.current = nullptr;
  s.owned.reset();
  s.warnedUnbound = false;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return Current().GetInt(key, defaultValue); }
void PlayerPrefs::SetInt(const std::string& key, int value) { Current().SetInt(key, value); }
bool PlayerPrefs::HasKey(const std::string& key) { return Current().HasKey(key); }
void PlayerPrefs::DeleteKey(const std::string& key) { Current().DeleteKey(key); }

}  // namespace tumble
