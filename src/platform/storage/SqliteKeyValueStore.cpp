#include "platform/storage/SqliteKeyValueStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/storage/DataFolder.h"

namespace tumble {

namespace {

namespace fs = std::filesystem;

// Another copy of the game (or a tool) may hold the write lock for a moment; waiting briefly
// beats failing the write.
constexpr int kBusyTimeoutMilliseconds = 2000;
constexpr int kMaxAsideNames = 1000;
constexpr const char* kSidecarSuffixes[] = {"-journal", "-wal", "-shm"};

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DbPtr = std::unique_ptr<sqlite3, CloseDb>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

struct Connection {
  DbPtr db;
  StatementPtr find;
  StatementPtr upsert;
  StatementPtr erase;
  // A file that opens but cannot be written: its settings, read once, and why.
  bool readOnly = false;
  std::string whyReadOnly;
  std::map<std::string, int> values;
};

bool IsReadOnly(int rc) { return (rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_PERM; }

struct Fault {
  std::string what;
  // The file's content or permissions are the trouble, so a fresh file in its place will help.
  // Otherwise (busy, disk full, out of memory) the file may be fine and must stay where it is.
  bool fileIsBad = false;
};

bool MeansBadFile(sqlite3* db, int rc, bool existed) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return true;
    case SQLITE_CANTOPEN: {
      if (!existed || db == nullptr) return false;
      const int error = sqlite3_system_errno(db);
      return error == EACCES || error == EPERM || error == EISDIR;
    }
    default:
      return false;
  }
}

Fault FaultFrom(sqlite3* db, int rc, bool existed, const std::string& doing) {
  std::string what = doing + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  // SQLite says only "unable to open database file"; the system's reason tells the player what
  // to fix. For a missing file that reason is the folder's (see FolderProblem).
  if ((rc & 0xff) == SQLITE_CANTOPEN && existed && db != nullptr && sqlite3_system_errno(db) != 0) {
    what += std::string(" (") + std::strerror(sqlite3_system_errno(db)) + ")";
  }
  return {what, MeansBadFile(db, rc, existed)};
}

StatementPtr Prepare(sqlite3* db, const char* sql, int& rc) {
  sqlite3_stmt* statement = nullptr;
  rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  return StatementPtr(statement);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

bool SameWord(const std::string& a, const char* b) { return sqlite3_stricmp(a.c_str(), b) == 0; }

// The only layout this store reads: exactly (key TEXT PRIMARY KEY, value INTEGER).
bool CheckColumns(sqlite3* db, bool existed, Fault& fault) {
  int rc = SQLITE_OK;
  StatementPtr info = Prepare(db, "PRAGMA table_info(prefs)", rc);
  if (rc != SQLITE_OK) {
    fault = FaultFrom(db, rc, existed, "cannot read the settings table layout");
    return false;
  }
  std::vector<std::string> columns;
  bool shapeOk = true;
  while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
    const std::string name = ColumnText(info.get(), 1);
    const std::string type = ColumnText(info.get(), 2);
    const bool primaryKey = sqlite3_column_int(info.get(), 5) != 0;
    columns.push_back(name + " " + type);
    const std::size_t index = columns.size() - 1;
    if (index == 0) shapeOk = shapeOk && SameWord(name, "key") && SameWord(type, "TEXT") && primaryKey;
    if (index == 1) shapeOk = shapeOk && SameWord(name, "value") && SameWord(type, "INTEGER") && !primaryKey;
  }
  if (rc != SQLITE_DONE) {
    fault = FaultFrom(db, rc, existed, "cannot read the settings table layout");
    return false;
  }
  if (shapeOk && columns.size() == 2) return true;
  std::string listed;
  for (const std::string& c : columns) listed += (listed.empty() ? "" : ", ") + c;
  fault = {"its settings table has the columns (" + listed + ") instead of (key TEXT, value INTEGER)", true};
  return false;
}

bool ReadAll(sqlite3* db, std::map<std::string, int>& values) {
  int rc = SQLITE_OK;
  StatementPtr all = Prepare(db, "SELECT key, value FROM prefs", rc);
  if (rc != SQLITE_OK) return false;
  while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
    const sqlite3_int64 value = sqlite3_column_int64(all.get(), 1);
    const char* key = reinterpret_cast<const char*>(sqlite3_column_blob(all.get(), 0));
    const int bytes = sqlite3_column_bytes(all.get(), 0);
    if (sqlite3_column_type(all.get(), 1) == SQLITE_INTEGER && value >= INT_MIN && value <= INT_MAX) {
      values[std::string(key != nullptr ? key : "", static_cast<std::size_t>(bytes))] = static_cast<int>(value);
    }
  }
  return rc == SQLITE_DONE;
}

// Makes sure the file holds this store's table (creating it in an empty database) and nothing
// that belongs to some other program.
bool CheckSchema(sqlite3* db, bool existed, bool canCreate, bool& hasPrefs, Fault& fault) {
  int rc = SQLITE_OK;
  StatementPtr tables = Prepare(
      db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", rc);
  if (rc != SQLITE_OK) {
    fault = FaultFrom(db, rc, existed, "cannot read its tables");
    return false;
  }
  hasPrefs = false;
  std::string others;
  while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
    const std::string name = ColumnText(tables.get(), 0);
    if (name == "prefs") {
      hasPrefs = true;
    } else {
      others += (others.empty() ? "" : ", ") + name;
    }
  }
  if (rc != SQLITE_DONE) {
    fault = FaultFrom(db, rc, existed, "cannot read its tables");
    return false;
  }
  if (hasPrefs) return CheckColumns(db, existed, fault);
  if (!others.empty()) {
    fault = {"it holds other tables (" + others + ") and no settings table", true};
    return false;
  }
  if (!canCreate) return true;
  // STRICT makes SQLite itself refuse a value that is not an integer.
  rc = sqlite3_exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) STRICT", nullptr,
                    nullptr, nullptr);
  if (rc != SQLITE_OK) {
    fault = FaultFrom(db, rc, existed, "cannot create the settings table");
    return false;
  }
  return true;
}

bool Connect(const fs::path& file, bool existed, Connection& out, Fault& fault) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE,
                           nullptr);
  out.db.reset(raw);
  if (rc != SQLITE_OK) {
    fault = FaultFrom(raw, rc, existed, "cannot open it");
    return false;
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMilliseconds);

  // Durability: a rollback journal with synchronous=FULL. Each SetInt or DeleteKey is its own
  // autocommit transaction, and SQLite has synced the journal and the database before the
  // statement returns, so the value survives a crash or a power cut from that moment. WAL with
  // synchronous=NORMAL would save syncs but may drop the last commits on power loss; settings
  // change a few times a session, so the extra syncs cost nothing that matters. It also keeps
  // the store one file at rest, which moving a bad file aside relies on.
  rc = sqlite3_exec(raw, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    fault = FaultFrom(raw, rc, existed, "cannot read it");
    return false;
  }

  StatementPtr check = Prepare(raw, "PRAGMA quick_check", rc);
  if (rc == SQLITE_OK) rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) {
    fault = FaultFrom(raw, rc, existed, "cannot check it");
    return false;
  }
  if (const std::string verdict = ColumnText(check.get(), 0); verdict != "ok") {
    fault = {"it is damaged (" + verdict + ")", true};
    return false;
  }
  check.reset();

  // Another copy of the game starting on the same fresh folder checks and creates the table
  // at the same moment; the write lock taken first makes the two one after the other.
  out.readOnly = sqlite3_db_readonly(raw, "main") == 1;
  bool inTransaction = false;
  if (!out.readOnly) {
    rc = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (IsReadOnly(rc)) {
      out.readOnly = true;
    } else if (rc != SQLITE_OK) {
      fault = FaultFrom(raw, rc, existed, "cannot lock it");
      return false;
    } else {
      inTransaction = true;
    }
  }
  bool hasPrefs = false;
  if (!CheckSchema(raw, existed, !out.readOnly, hasPrefs, fault)) {
    if (inTransaction) sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  if (inTransaction) {
    // A file can be writable in a folder that is not, where no journal can be made: only a
    // real write tells. Rewriting the schema cookie's neighbour, user_version, is one.
    const bool created = !hasPrefs;
    if (!created) {
      rc = sqlite3_exec(raw, "PRAGMA user_version = 0", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) {
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        if (!IsReadOnly(rc)) {
          fault = FaultFrom(raw, rc, existed, "cannot write it");
          return false;
        }
        out.readOnly = true;
        out.whyReadOnly = sqlite3_errstr(rc);
      }
    }
    if (!out.readOnly) {
      rc = sqlite3_exec(raw, created ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) {
        fault = FaultFrom(raw, rc, existed, "cannot create the settings table");
        return false;
      }
    }
  }
  if (out.readOnly) {
    if (out.whyReadOnly.empty()) {
      out.whyReadOnly = ::access(file.c_str(), W_OK) != 0 ? std::strerror(errno) : "the file cannot be written";
    }
    if (hasPrefs && !ReadAll(raw, out.values)) {
      fault = FaultFrom(raw, sqlite3_errcode(raw), existed, "cannot read its settings");
      return false;
    }
    return true;
  }

  out.find = Prepare(raw, "SELECT value FROM prefs WHERE key = ?1", rc);
  if (rc == SQLITE_OK) {
    out.upsert = Prepare(
        raw, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value", rc);
  }
  if (rc == SQLITE_OK) out.erase = Prepare(raw, "DELETE FROM prefs WHERE key = ?1", rc);
  if (rc != SQLITE_OK) {
    fault = FaultFrom(raw, rc, existed, "cannot prepare its statements");
    return false;
  }
  return true;
}

// SQLite's errno for a file it could not create is that of its last fallback (ENOENT from a
// read-only retry), not the folder's actual trouble.
std::string FolderProblem(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return folder.string() + " is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "cannot write to " + folder.string() + ": " + std::strerror(errno);
  return "";
}

// A new file's name lives in its folder; syncing the folder keeps the file itself through a
// power cut, which SQLite's own syncs do not promise for a file it has just created.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string UtcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

fs::path WithSuffix(const fs::path& path, const std::string& suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

// Renames the bad file to a name no earlier move used. A journal SQLite could not get to (the
// file was unreadable) goes with it: beside the fresh store it would be thrown away.
std::optional<fs::path> MoveAside(const fs::path& file, std::string& why) {
  const std::string stamp = ".corrupt-" + UtcStamp();
  std::error_code ec;
  for (int n = 1; n <= kMaxAsideNames; ++n) {
    const fs::path aside = WithSuffix(file, stamp + (n > 1 ? "-" + std::to_string(n) : ""));
    if (fs::exists(fs::symlink_status(aside, ec))) continue;
    fs::rename(file, aside, ec);
    if (ec) {
      why = ec.message();
      return std::nullopt;
    }
    for (const char* suffix : kSidecarSuffixes) {
      const fs::path sidecar = WithSuffix(file, suffix);
      if (!fs::exists(fs::symlink_status(sidecar, ec))) continue;
      fs::rename(sidecar, WithSuffix(aside, suffix), ec);
      if (ec) Debug::LogWarning("Settings: could not move " + sidecar.string() + " aside: " + ec.message());
    }
    return aside;
  }
  why = "every name for it is taken";
  return std::nullopt;
}

// A folder (or a device) where SQLite keeps its journal fails every open; unlike a real
// journal it holds nothing to recover, so it goes aside like a bad file.
void MoveAsideOddSidecars(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : kSidecarSuffixes) {
    const fs::path sidecar = WithSuffix(file, suffix);
    const fs::file_status status = fs::symlink_status(sidecar, ec);
    if (!fs::exists(status) || fs::is_regular_file(status)) continue;
    const fs::path aside = WithSuffix(sidecar, ".corrupt-" + UtcStamp());
    fs::rename(sidecar, aside, ec);
    if (ec) {
      Debug::LogWarning("Settings: " + sidecar.string() + " is not a file and cannot be moved aside: " + ec.message());
    } else {
      Debug::LogWarning("Settings: " + sidecar.string() + " is not a file; moved it to " + aside.string());
    }
  }
}

}  // namespace

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::Open(const fs::path& file) {
  std::error_code ec;
  MoveAsideOddSidecars(file);
  const bool existed = fs::exists(fs::symlink_status(file, ec));
  Connection connection;
  Fault fault;
  bool connected = Connect(file, existed, connection, fault);

  if (!connected && existed && fault.fileIsBad) {
    connection = Connection();
    std::string why;
    const std::optional<fs::path> aside = MoveAside(file, why);
    if (!aside) {
      Debug::LogError("Settings file " + file.string() + " cannot be used (" + fault.what +
                      ") and cannot be moved aside (" + why + ")");
      return nullptr;
    }
    Debug::LogWarning("Settings file " + file.string() + " cannot be used (" + fault.what + "); moved it to " +
                      aside->string() + " and started a fresh settings file");
    connected = Connect(file, false, connection, fault);
    if (connected) SyncFolder(file.parent_path());
  } else if (connected && !existed) {
    SyncFolder(file.parent_path());
  }

  if (!connected) {
    std::string what = fault.what;
    if (!existed) {
      if (const std::string problem = FolderProblem(file.parent_path()); !problem.empty()) what += " (" + problem + ")";
    }
    Debug::LogError("Settings file " + file.string() + " cannot be used: " + what);
    return nullptr;
  }
  if (connection.readOnly) {
    Debug::LogWarning("Settings file " + file.string() + " is read-only (" + connection.whyReadOnly +
                      "); its settings are read, and changes are kept in memory for this run");
    auto store = std::unique_ptr<SqliteKeyValueStore>(new SqliteKeyValueStore(file, nullptr, nullptr, nullptr, nullptr));
    store->unsaved_ = std::move(connection.values);
    return store;
  }
  return std::unique_ptr<SqliteKeyValueStore>(new SqliteKeyValueStore(file, connection.db.release(),
                                                                      connection.find.release(),
                                                                      connection.upsert.release(),
                                                                      connection.erase.release()));
}

SqliteKeyValueStore::SqliteKeyValueStore(fs::path file, sqlite3* db, sqlite3_stmt* find, sqlite3_stmt* upsert,
                                         sqlite3_stmt* erase)
    : file_(std::move(file)), db_(db), find_(find), upsert_(upsert), erase_(erase) {}

SqliteKeyValueStore::~SqliteKeyValueStore() {
  sqlite3_finalize(find_);
  sqlite3_finalize(upsert_);
  sqlite3_finalize(erase_);
  sqlite3_close(db_);
}

std::optional<int> SqliteKeyValueStore::FindInt(const std::string& key) {
  if (unsaved_) {
    const auto it = unsaved_->find(key);
    return it != unsaved_->end() ? std::optional<int>(it->second) : std::nullopt;
  }
  sqlite3_bind_text64(find_, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  std::optional<int> result;
  const int rc = sqlite3_step(find_);
  if (rc == SQLITE_ROW) {
    const sqlite3_int64 value = sqlite3_column_int64(find_, 0);
    if (sqlite3_column_type(find_, 0) == SQLITE_INTEGER && value >= INT_MIN && value <= INT_MAX) {
      result = static_cast<int>(value);
    } else {
      Debug::LogWarning("Settings: \"" + key + "\" in " + file_.string() + " is not an int; using the default");
    }
  } else if (rc != SQLITE_DONE) {
    Debug::LogError("Settings: could not read \"" + key + "\" from " + file_.string() + ": " + sqlite3_errmsg(db_));
  }
  sqlite3_reset(find_);
  sqlite3_clear_bindings(find_);
  return result;
}

void SqliteKeyValueStore::SetInt(const std::string& key, int value) {
  if (unsaved_) {
    (*unsaved_)[key] = value;
    return;
  }
  sqlite3_bind_int(upsert_, 2, value);
  RunWrite(upsert_, key, "save");
}

void SqliteKeyValueStore::DeleteKey(const std::string& key) {
  if (unsaved_) {
    unsaved_->erase(key);
    return;
  }
  RunWrite(erase_, key, "delete");
}

void SqliteKeyValueStore::RunWrite(sqlite3_stmt* statement, const std::string& key, const char* doing) {
  sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (sqlite3_step(statement) != SQLITE_DONE) {
    Debug::LogError(std::string("Settings: could not ") + doing + " \"" + key + "\" in " + file_.string() + ": " +
                    sqlite3_errmsg(db_));
  } else {
    DataFolder::Persist();
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

}  // namespace tumble
