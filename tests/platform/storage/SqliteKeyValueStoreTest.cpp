/*
 * Runs SqliteKeyValueStore against real files to check what it keeps, what it logs and what it
 * does with files it cannot use. The fixture supplies a temporary folder and the settings.db path
 * in it; helpers damage or lock that file between closing one store and opening the next. An
 * unusable file must be moved aside whole, a read-only one must be read with changes held in
 * memory, and an impossible path must give null. Forked children cover sudden death, missing
 * permissions and simultaneous starts.
 */
#include "platform/storage/SqliteKeyValueStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/storage/TempFolder.h"
#include "platform/storage/Unprivileged.h"

namespace tumble {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as a failure.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// "settings.db.corrupt-" then the UTC time as 20250131T235959Z, then maybe "-2", "-3", ...
bool IsAsideName(const std::string& name) {
  const std::string prefix = "settings.db.corrupt-";
  // The literals join into one 16-character pattern in which d stands for a digit, while T and Z
  // stand for themselves. The size check below keeps the loop's indexing in range.
  const std::string shape = "dddddddd" "Tdddddd" "Z";
  if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const char c = name[prefix.size() + i];
    // The cast matters because isdigit is undefined for negative char values, which bytes above
    // 127 can be.
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return false;
  }
  // After the time, nothing or a dash with digits may follow: "-2" passes, "-" and "-journal" do
  // not. A journal moved along with its database is therefore not counted as a second file.
  const std::string rest = name.substr(prefix.size() + shape.size());
  if (rest.empty()) return true;
  return rest.size() > 1 && rest[0] == '-' &&
         std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Directory order is unspecified, so a caller that expects several files must sort what it reads.
std::vector<fs::path> AsideFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (IsAsideName(entry.path().filename().string())) found.push_back(entry.path());
  }
  return found;
}

// Both texts must occur in the same warning, which two separate Debug::Contains calls would not
// prove.
bool LoggedWarningWith(const std::string& a, const std::string& b) {
  for (const Debug::Entry& e : Debug::Captured()) {
    if (e.level == LogLevel::Warning && e.text.find(a) != std::string::npos && e.text.find(b) != std::string::npos) {
      return true;
    }
  }
  return false;
}

class StorageSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override { Debug::ClearCapture(); }

  // IsAsideName spells out this file name in its prefix, so the two must change together.
  fs::path File() const { return temp_.path() / "settings.db"; }

  std::unique_ptr<SqliteKeyValueStore> OpenStore() {
    auto store = SqliteKeyValueStore::Open(File());
    // An ASSERT cannot be used in a function that returns a value, so callers repeat the null
    // check with ASSERT_NE before they use the store.
    EXPECT_NE(store, nullptr);
    return store;
  }

  TempFolder temp_;
};

TEST_F(StorageSqliteTest, MissingKeysGiveTheDefaultAndSetKeysTheirValue) {
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->HasKey("isRateUS"));
  EXPECT_EQ(store->GetInt("isRateUS"), 0);
  EXPECT_EQ(store->GetInt("isRateUS", 7), 7);

  store->SetInt("isRateUS", 1);
  // INT_MIN here and INT_MAX below are the ends of the range, where a narrowed or unsigned value
  // would show.
  store->SetInt("isShowedGdprPanelInt", INT_MIN);
  EXPECT_TRUE(store->HasKey("isRateUS"));
  EXPECT_EQ(store->GetInt("isRateUS", 7), 1);
  EXPECT_EQ(store->GetInt("isShowedGdprPanelInt"), INT_MIN);

  store->SetInt("isRateUS", INT_MAX);
  EXPECT_EQ(store->GetInt("isRateUS"), INT_MAX);

  store->DeleteKey("isRateUS");
  // Deleting a key that was never set must not count as an error.
  store->DeleteKey("neverSet");
  EXPECT_FALSE(store->HasKey("isRateUS"));
  EXPECT_EQ(store->GetInt("isRateUS", 3), 3);
  EXPECT_TRUE(store->HasKey("isShowedGdprPanelInt"));
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

// Keys go to SQLite as bound text, so quotes and SQL in a key are just characters of it.
TEST_F(StorageSqliteTest, KeysAreKeptVerbatimAndApart) {
  // Neighbours differ in ways a careless store would merge. If keys were cut at the zero byte,
  // "a\0b" and "a" would share a row, and reading the first would give 108 instead of 107.
  const std::vector<std::string> keys = {
      "isRateUS",
      "israteus",
      "",
      "it's",
      "x'); DROP TABLE prefs; --",
      "\" OR 1=1 --",
      "ключ",
      std::string("a\0b", 3),
      "a",
  };
  {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    // The offset of 100 keeps the first value apart from 0, the default that GetInt returns for a
    // missing key.
    for (std::size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i) + 100);
  }
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(store->GetInt(keys[i]), static_cast<int>(i) + 100) << "key #" << i;
  }
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST_F(StorageSqliteTest, ValuesPersistAcrossClosingAndReopening) {
  {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    store->SetInt("isShowedGdprPanelInt", 1);
    store->SetInt("isRateUS", 1);
    store->SetInt("isRateUS", 2);
    store->SetInt("gone", 5);
    store->DeleteKey("gone");
  }
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetInt("isShowedGdprPanelInt"), 1);
  EXPECT_EQ(store->GetInt("isRateUS"), 2);
  EXPECT_FALSE(store->HasKey("gone"));
  EXPECT_TRUE(AsideFiles(temp_.path()).empty());
  EXPECT_FALSE(Debug::Contains("cannot be used"));
}

TEST_F(StorageSqliteTest, AWriteIsVisibleToASecondConnectionAtOnce) {
  auto writer = OpenStore();
  auto reader = OpenStore();
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  // Reading the missing key first matters: a reader that remembered this answer would fail the
  // check after the write.
  EXPECT_FALSE(reader->HasKey("isRateUS"));

  writer->SetInt("isRateUS", 1);
  EXPECT_EQ(reader->GetInt("isRateUS"), 1);
  reader->SetInt("isRateUS", 2);
  EXPECT_EQ(writer->GetInt("isRateUS"), 2);
  reader->DeleteKey("isRateUS");
  EXPECT_FALSE(writer->HasKey("isRateUS"));
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

// A process killed the moment SetInt returns runs no destructor and flushes nothing more.
TEST_F(StorageSqliteTest, AWriteSurvivesTheProcessBeingKilledRightAfter) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = SqliteKeyValueStore::Open(File());
    if (store) store->SetInt("isShowedGdprPanelInt", 1);
    // SIGKILL cannot be caught, so the store's destructor does not run. The _exit is reached only
    // if raise fails, and then the parent's WIFSIGNALED check fails too.
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetInt("isShowedGdprPanelInt"), 1);
  EXPECT_TRUE(AsideFiles(temp_.path()).empty());
}

// Replaces every copy of a same-length word in a closed store's bytes. SQLite keeps each
// table's CREATE statement as plain text, so this gives a real database of another layout
// without SQLite in the test.
void RewriteWord(const fs::path& file, const std::string& from, const std::string& to) {
  // Equal length leaves offsets and sizes inside the file valid. A longer or shorter word would
  // damage the database instead of giving it another layout.
  ASSERT_EQ(from.size(), to.size());
  std::string bytes = ReadBytes(file);
  int count = 0;
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
    bytes.replace(at, from.size(), to);
    ++count;
  }
  // Without a replacement the test would go on with an ordinary store and prove nothing.
  ASSERT_GT(count, 0) << "no \"" << from << "\" in " << file;
  WriteBytes(file, bytes);
}

// Long keys fill several pages with few (synced, so slow) writes.
void MakeRealStore(const fs::path& file, int keys) {
  // The store closes when this function returns, so callers may then cut or edit the file.
  auto store = SqliteKeyValueStore::Open(file);
  ASSERT_NE(store, nullptr);
  for (int i = 0; i < keys; ++i) store->SetInt("setting-" + std::to_string(i) + std::string(500, 'k'), i);
}

// One way to spoil the settings file. The name becomes part of the test name, so it must be unique
// and made of letters, digits or underscores.
struct BadFile {
  const char* name;
  std::function<void(const fs::path& file)> make;
};

const BadFile kBadFiles[] = {
    {"GarbageBytes",
     [](const fs::path& file) {
       std::string bytes;
       // A fixed formula instead of random bytes, so each run sees the same file: it starts with
       // 13, then 151.
       for (int i = 0; i < 8192; ++i) bytes += static_cast<char>((i * 7919 + 13) % 251);
       WriteBytes(file, bytes);
     }},
    {"ATextFile", [](const fs::path& file) { WriteBytes(file, "isRateUS=1\nisShowedGdprPanelInt=1\n"); }},
    {"TruncatedMidway",
     [](const fs::path& file) {
       MakeRealStore(file, 40);
       // Forty keys of over 500 characters take more than 20,000 bytes, so half the file still has
       // its header but has lost later pages.
       fs::resize_file(file, fs::file_size(file) / 2);
     }},
    {"TruncatedInsideTheHeader",
     [](const fs::path& file) {
       MakeRealStore(file, 3);
       // An SQLite header is 100 bytes long, so a cut at 60 leaves not even that complete.
       fs::resize_file(file, 60);
     }},
    {"SettingsTableWithOtherColumns",
     [](const fs::path& file) {
       MakeRealStore(file, 3);
       // The result is still a well-formed database, so this case is about the table's layout and
       // not about damaged bytes.
       RewriteWord(file, "value", "score");
     }},
    {"OnlyAnotherProgramsTable",
     [](const fs::path& file) {
       MakeRealStore(file, 3);
       RewriteWord(file, "prefs", "games");
     }},
};

// GoogleTest finds this by argument lookup. Without it, a failure would print the raw bytes of the
// struct.
void PrintTo(const BadFile& badFile, std::ostream* out) { *out << badFile.name; }

class StorageBadFileTest : public StorageSqliteTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(StorageBadFileTest, IsMovedAsideWithAWarning) {
  GetParam().make(File());
  // Read after the damage and before Open, so the comparison below shows that the moved file kept
  // its exact bytes.
  const std::string original = ReadBytes(File());
  Debug::ClearCapture();

  auto store = SqliteKeyValueStore::Open(File());
  ASSERT_NE(store, nullptr);

  const std::vector<fs::path> aside = AsideFiles(temp_.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside[0]), original);
  // The space after the path matters. The new name starts with the same path followed by
  // ".corrupt-", so without the space the new name alone would satisfy both searches.
  EXPECT_TRUE(LoggedWarningWith(File().string() + " ", aside[0].string()));
  EXPECT_EQ(Debug::CountErrors(), 0u);

  // This is a key that MakeRealStore writes, so finding it would mean that old rows were carried
  // into the new store.
  EXPECT_FALSE(store->HasKey("setting-1" + std::string(500, 'k')));
  store->SetInt("isRateUS", 1);
  // The replacement must be a normal file: after closing, a second Open finds the value, logs
  // nothing and moves nothing aside.
  store.reset();
  Debug::ClearCapture();
  auto reopened = SqliteKeyValueStore::Open(File());
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->GetInt("isRateUS"), 1);
  EXPECT_EQ(AsideFiles(temp_.path()).size(), 1u);
  EXPECT_TRUE(Debug::Captured().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, StorageBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; });

// Both moves may fall within the same second and so get the same time in their names. The second
// must then take another name, such as one ending in "-2", instead of overwriting the first.
TEST_F(StorageSqliteTest, ABadFileNeverReplacesOneMovedAsideBefore) {
  WriteBytes(File(), "first bad file");
  ASSERT_NE(SqliteKeyValueStore::Open(File()), nullptr);
  WriteBytes(File(), "second bad file");
  ASSERT_NE(SqliteKeyValueStore::Open(File()), nullptr);

  std::vector<std::string> contents;
  for (const fs::path& p : AsideFiles(temp_.path())) contents.push_back(ReadBytes(p));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first bad file", "second bad file"}));
}

TEST_F(StorageSqliteTest, AnUnreadableFileIsMovedAsideWithItsJournal) {
  // Root ignores permission bits, so removing them would change nothing for it. The body therefore
  // runs as a user to whom they apply.
  AsUnprivilegedUser(temp_.path(), [&] {
  MakeRealStore(File(), 1);
  // SQLite looks for its rollback journal under the database's name plus "-journal". Left behind,
  // the old one could be taken for the journal of the new database.
  const fs::path journal = File().string() + "-journal";
  WriteBytes(journal, "journal of the unreadable file");
  fs::permissions(File(), fs::perms::none);

  auto store = SqliteKeyValueStore::Open(File());
  ASSERT_NE(store, nullptr);
  const std::vector<fs::path> aside = AsideFiles(temp_.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(LoggedWarningWith(File().string(), aside[0].string()));
  EXPECT_EQ(ReadBytes(aside[0].string() + "-journal"), "journal of the unreadable file");
  EXPECT_FALSE(fs::exists(journal));
  store->SetInt("isRateUS", 1);
  EXPECT_EQ(store->GetInt("isRateUS"), 1);
  });
}

TEST_F(StorageSqliteTest, AFolderThatCannotHoldTheFileGivesNoStoreAndAnError) {
  const fs::path notAFolder = temp_.path() / "plain-file";
  WriteBytes(notAFolder, "keep me");
  const fs::path file = notAFolder / "settings.db";

  EXPECT_EQ(SqliteKeyValueStore::Open(file), nullptr);
  EXPECT_GE(Debug::CountErrors(), 1u);
  EXPECT_TRUE(Debug::Contains(file.string()));
  EXPECT_EQ(ReadBytes(notAFolder), "keep me");
}

TEST_F(StorageSqliteTest, AReadOnlyFolderGivesNoStoreAndLeavesTheFolderAlone) {
  AsUnprivilegedUser(temp_.path(), [&] {
    const fs::path folder = temp_.path() / "locked";
    fs::create_directory(folder);
    // Read and execute let the test list the folder afterwards, while without the write bit
    // nothing can be created in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_EQ(SqliteKeyValueStore::Open(folder / "settings.db"), nullptr);
    EXPECT_GE(Debug::CountErrors(), 1u);
    EXPECT_TRUE(fs::is_empty(folder));
  });
}

// A store that opens but cannot be written once opened without a word, and every later
// write failed. It now says so once, reads what the file holds and keeps changes in memory.
struct ReadOnlyCase {
  const char* name;
  bool needsRoot;  // to make a file owned by someone else
  std::function<void(const fs::path& file)> lock;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"OwnFileWithoutWriteBits", false,
     [](const fs::path& file) {
       fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     }},
    {"FolderWithoutWriteBits", false,
     [](const fs::path& file) {
       // The file itself stays writable here, but SQLite cannot create its journal beside it, so
       // writing still fails.
       fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
     }},
    {"FileOfAnotherUser", true, [](const fs::path&) {}},
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) { *out << c.name; }

class StorageReadOnlyTest : public StorageSqliteTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(StorageReadOnlyTest, WarnsOnceKeepsChangesInMemory) {
  const ReadOnlyCase& c = GetParam();
  if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "only root can make a file that belongs to another user";
  const fs::path folder = temp_.path() / "data";
  const fs::path file = folder / "settings.db";
  if (c.needsRoot) {
    // Made by root before the test turns into another user; 0644, so readable but not writable.
    fs::create_directory(folder);
    // Local to this block so that it closes before AsUnprivilegedUser forks: an SQLite connection
    // must not be carried into a child process.
    auto store = SqliteKeyValueStore::Open(file);
    ASSERT_NE(store, nullptr);
    store->SetInt("isShowedGdprPanelInt", 1);
    fs::permissions(temp_.path(), fs::perms::others_exec, fs::perm_options::add);  // so the user reaches data/
  }
  // Ownership changes for the named folder alone, not for what it holds. In the root case the user
  // gets data/ while settings.db still belongs to root; otherwise the user gets the temporary
  // folder and makes data/ itself.
  AsUnprivilegedUser(c.needsRoot ? folder : temp_.path(), [&] {
    if (!c.needsRoot) {
      fs::create_directory(folder);
      auto store = SqliteKeyValueStore::Open(file);
      ASSERT_NE(store, nullptr);
      store->SetInt("isShowedGdprPanelInt", 1);
      store.reset();
      c.lock(file);
    }
    // Compared with the file at the end, to prove that neither the set nor the delete reached the
    // disk.
    const std::string before = ReadBytes(file);
    Debug::ClearCapture();

    auto store = SqliteKeyValueStore::Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->saves());
    EXPECT_EQ(store->GetInt("isShowedGdprPanelInt"), 1);
    store->SetInt("isRateUS", 1);
    // This key is in the file, so the delete has to hide it in memory while the file goes on
    // holding it.
    store->DeleteKey("isShowedGdprPanelInt");
    EXPECT_EQ(store->GetInt("isRateUS"), 1);
    EXPECT_FALSE(store->HasKey("isShowedGdprPanelInt"));
    // Counted over opening, reading and both changes: one warning in total, not one per failed
    // write.
    ASSERT_EQ(Debug::Captured().size(), 1u);
    EXPECT_EQ(Debug::Captured()[0].level, LogLevel::Warning);
    EXPECT_TRUE(Debug::Contains(file.string() + " is read-only"));
    store.reset();
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(AsideFiles(folder).empty());
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, StorageReadOnlyTest, ::testing::ValuesIn(kReadOnlyCases),
                         [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return info.param.name; });

// A folder where SQLite keeps its journal made every start fail.
TEST_F(StorageSqliteTest, AJournalThatIsAFolderIsMovedAside) {
  {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    store->SetInt("isRateUS", 2);
  }
  fs::create_directory(File().string() + "-journal");
  Debug::ClearCapture();
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  // Only the folder in the journal's place is moved; the database stays where it was and still
  // holds its 2.
  EXPECT_EQ(store->GetInt("isRateUS"), 2);
  store->SetInt("isRateUS", 3);
  EXPECT_EQ(Debug::CountErrors(), 0u);
  EXPECT_TRUE(LoggedWarningWith(File().string() + "-journal is not a file", "-journal.corrupt-"));
  EXPECT_FALSE(fs::exists(File().string() + "-journal"));
}

// Two copies of the game started together on a fresh folder once raced to create the table
// ("table prefs already exists") and one fell back to memory.
TEST_F(StorageSqliteTest, GamesStartedTogetherOnAFreshFolderAllGetTheStore) {
  constexpr int kRounds = 15;
  constexpr int kGames = 6;
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    // A new folder per round, because the race is over creating the table and can happen just once
    // per file.
    const fs::path file = temp_.path() / ("round" + std::to_string(round)) / "settings.db";
    fs::create_directory(file.parent_path());
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> games;
    for (int g = 0; g < kGames; ++g) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // A read on a pipe ends only when all copies of the write end are closed, so each child
        // must give up the one it inherited.
        close(go[1]);
        char c;
        (void)!read(go[0], &c, 1);  // returns when the parent closes its end: all start at once
        Debug::SetEcho(false);
        auto store = SqliteKeyValueStore::Open(file);
        // A fallback to memory also gives a non-null store, so saves() and an empty log are
        // required as well. This is settled before the write, which is not judged.
        const bool ok = store != nullptr && store->saves() && Debug::Captured().empty();
        if (store) store->SetInt("isRateUS", g);
        // Leaves at once, so the child does not carry on with the rest of the test program.
        _exit(ok ? 0 : 1);
      }
      games.push_back(child);
    }
    close(go[0]);
    // This closes the last write end and releases the waiting children together.
    close(go[1]);
    for (const pid_t child : games) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      // A child killed by a signal counts as failed too, out of 15 * 6 = 90 starts.
      failed += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
  }
  EXPECT_EQ(failed, 0) << "of " << kRounds * kGames << " starts";
}

}  // namespace
}  // namespace tumble
