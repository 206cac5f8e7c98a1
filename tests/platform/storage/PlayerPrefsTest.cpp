/*
 * Checks that the static PlayerPrefs calls go to whichever store is current: one opened in a
 * folder, one passed to Use, or memory when neither is there. That choice is state shared by the
 * whole process, so the fixture closes it before and after each test. Captured log entries show
 * when the fallback to memory is reported.
 */
#include "platform/storage/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Debug.h"
#include "platform/storage/MemoryKeyValueStore.h"
#include "platform/storage/TempFolder.h"

namespace tumble {
namespace {

namespace fs = std::filesystem;

std::size_t CountLevel(LogLevel level) {
  std::size_t n = 0;
  for (const Debug::Entry& e : Debug::Captured()) n += e.level == level ? 1 : 0;
  return n;
}

class StoragePlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::Close();
    Debug::ClearCapture();
  }
  void TearDown() override { PlayerPrefs::Close(); }

  TempFolder temp_;
};

TEST_F(StoragePlayerPrefsTest, WithNoStoreOpenWorksInMemoryAfterOneWarning) {
  EXPECT_FALSE(PlayerPrefs::HasKey("isRateUS"));
  EXPECT_EQ(PlayerPrefs::GetInt("isRateUS", 4), 4);
  PlayerPrefs::SetInt("isRateUS", 1);
  EXPECT_EQ(PlayerPrefs::GetInt("isRateUS"), 1);
  PlayerPrefs::DeleteKey("isRateUS");
  EXPECT_FALSE(PlayerPrefs::HasKey("isRateUS"));

  // Six calls ran without a store, yet the warning may appear just once.
  EXPECT_EQ(CountLevel(LogLevel::Warning), 1u);
  EXPECT_TRUE(Debug::Contains("no settings store is open"));
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST_F(StoragePlayerPrefsTest, AnOpenedFolderKeepsValuesForTheNextSession) {
  ASSERT_TRUE(PlayerPrefs::Open(temp_.path()));
  EXPECT_EQ(PlayerPrefs::GetInt("isShowedGdprPanelInt"), 0);
  PlayerPrefs::SetInt("isShowedGdprPanelInt", 1);
  // Closing before the second Open means the value read next has to come from the file.
  PlayerPrefs::Close();
  EXPECT_TRUE(fs::exists(temp_.path() / PlayerPrefs::kFileName));

  ASSERT_TRUE(PlayerPrefs::Open(temp_.path()));
  EXPECT_TRUE(PlayerPrefs::HasKey("isShowedGdprPanelInt"));
  EXPECT_EQ(PlayerPrefs::GetInt("isShowedGdprPanelInt"), 1);
  EXPECT_TRUE(Debug::Captured().empty());
}

TEST_F(StoragePlayerPrefsTest, UseSendsEveryCallToTheGivenStore) {
  MemoryKeyValueStore store;
  // Set directly on the store before Use, so reading 3 through PlayerPrefs proves that the store's
  // existing content is seen.
  store.SetInt("isRateUS", 3);
  PlayerPrefs::Use(store);

  EXPECT_EQ(PlayerPrefs::GetInt("isRateUS"), 3);
  PlayerPrefs::SetInt("isShowedGdprPanelInt", 1);
  PlayerPrefs::DeleteKey("isRateUS");
  EXPECT_EQ(store.FindInt("isShowedGdprPanelInt"), 1);
  EXPECT_FALSE(store.HasKey("isRateUS"));
  EXPECT_TRUE(Debug::Captured().empty());
}

TEST_F(StoragePlayerPrefsTest, AnUnusableDataFolderFallsBackToMemoryWithAnError) {
  const fs::path notAFolder = temp_.path() / "plain-file";
  std::ofstream(notAFolder) << "keep me";

  EXPECT_FALSE(PlayerPrefs::Open(notAFolder));
  EXPECT_TRUE(Debug::Contains("settings cannot be saved to " + (notAFolder / PlayerPrefs::kFileName).string()));
  EXPECT_GE(Debug::CountErrors(), 1u);

  // Open has already reported the problem. Clearing here lets the empty capture below prove that
  // later calls work in memory without a further message.
  Debug::ClearCapture();
  PlayerPrefs::SetInt("isRateUS", 1);
  EXPECT_EQ(PlayerPrefs::GetInt("isRateUS"), 1);
  EXPECT_TRUE(Debug::Captured().empty());
  EXPECT_EQ(fs::file_size(notAFolder), 7u);
}

}  // namespace
}  // namespace tumble
