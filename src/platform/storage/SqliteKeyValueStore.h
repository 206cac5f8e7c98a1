#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/storage/KeyValueStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tumble {

// Integer settings in one SQLite file. SetInt and DeleteKey have been committed and synced to
// disk when they return, so another connection sees the change at once and a crash keeps it.
class SqliteKeyValueStore final : public KeyValueStore {
 public:
  // Opens the store at file, creating it when missing. An existing file that cannot serve as the
  // store (not a database, damaged, unreadable, other tables) is renamed to
  // "<file>.corrupt-<UTC time>", a warning names both paths, and a fresh store takes its place.
  // A file that opens but cannot be written (read-only, in a read-only folder) gives a store
  // that reads its settings and keeps changes in memory, with one warning; saves() is false.
  // nullptr, with an error logged, when no store can be kept at file.
  static std::unique_ptr<SqliteKeyValueStore> Open(const std::filesystem::path& file);

  ~SqliteKeyValueStore() override;
  SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
  SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

  std::optional<int> FindInt(const std::string& key) override;
  void SetInt(const std::string& key, int value) override;
  void DeleteKey(const std::string& key) override;

  const std::filesystem::path& file() const { return file_; }
  // Whether SetInt and DeleteKey reach the file.
  bool saves() const { return !unsaved_.has_value(); }

 private:
  SqliteKeyValueStore(std::filesystem::path file, sqlite3* db, sqlite3_stmt* find, sqlite3_stmt* upsert,
                      sqlite3_stmt* erase);

  void RunWrite(sqlite3_stmt* statement, const std::string& key, const char* doing);

  std::filesystem::path file_;
  sqlite3* db_;
  sqlite3_stmt* find_;
  sqlite3_stmt* upsert_;
  sqlite3_stmt* erase_;
  std::optional<std::map<std::string, int>> unsaved_;  // a read-only file's settings
};

}  // namespace tumble
