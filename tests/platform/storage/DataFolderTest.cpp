/*
 * Checks how DataFolder::Resolve finds and creates the data folder: from an override, else from
 * XDG_DATA_HOME or HOME, else with no result. The paths lie under a TempFolder, and the two
 * variables are set through ScopedEnvironment. Messages are read back from the capture in Debug,
 * which SetUp empties first.
 */
#include "platform/storage/DataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/Debug.h"
#include "platform/storage/TempFolder.h"
#include "platform/system/ScopedEnvironment.h"

namespace tumble {
namespace {

namespace fs = std::filesystem;

// Masks the mode with perms::all, which drops set-id and sticky bits, then compares for equality:
// 0700 passes, 0750 and 0600 fail.
bool IsPrivateFolder(const fs::path& p) {
  return fs::is_directory(p) && (fs::status(p).permissions() & fs::perms::all) == fs::perms::owner_all;
}

class StorageDataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { Debug::ClearCapture(); }

  TempFolder temp_;
  ScopedEnvironment environment_;
};

TEST_F(StorageDataFolderTest, AnOverrideIsCreatedWithItsMissingParentsForThisUserOnly) {
  const fs::path wanted = temp_.path() / "a" / "b" / "data";
  // A usable fallback is set on purpose: its folder must still be absent afterwards, which shows
  // that the override wins.
  environment_.Set("XDG_DATA_HOME", (temp_.path() / "xdg").c_str());

  const std::optional<fs::path> folder = DataFolder::Resolve(wanted);
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, wanted);
  for (const fs::path& p : {temp_.path() / "a", temp_.path() / "a" / "b", wanted}) {
    EXPECT_TRUE(IsPrivateFolder(p)) << p;
  }
  EXPECT_FALSE(fs::exists(temp_.path() / "xdg"));
  EXPECT_EQ(DataFolder::Resolve(wanted), wanted) << "an existing folder is fine";
  EXPECT_EQ(Debug::CountErrors(), 0u);
}

TEST_F(StorageDataFolderTest, WithoutOverrideFollowsTheXdgRules) {
  const std::string xdg = (temp_.path() / "xdg").string();
  const std::string home = (temp_.path() / "home").string();
  struct Case {
    const char* xdgDataHome;
    const char* home;
    std::optional<fs::path> expected;
  };
  // An empty or relative XDG_DATA_HOME counts as unset, so "relative/data" falls back to HOME plus
  // .local/share/tumble.
  const Case cases[] = {
      {xdg.c_str(), home.c_str(), fs::path(xdg) / "tumble"},
      {"", home.c_str(), fs::path(home) / ".local/share/tumble"},
      {nullptr, home.c_str(), fs::path(home) / ".local/share/tumble"},
      {"relative/data", home.c_str(), fs::path(home) / ".local/share/tumble"},
      {xdg.c_str(), nullptr, fs::path(xdg) / "tumble"},
      {nullptr, nullptr, std::nullopt},
      {"relative/data", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdgDataHome ? c.xdgDataHome : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    environment_.Set("XDG_DATA_HOME", c.xdgDataHome);
    environment_.Set("HOME", c.home);
    // Cleared per row, or the last row would pass on the message logged by the row before it.
    Debug::ClearCapture();

    const std::optional<fs::path> folder = DataFolder::Resolve(std::nullopt);
    EXPECT_EQ(folder, c.expected);
    if (c.expected) {
      EXPECT_TRUE(IsPrivateFolder(*c.expected));
      EXPECT_EQ(Debug::CountErrors(), 0u);
    } else {
      EXPECT_TRUE(Debug::Contains("--data-dir"));
    }
  }
  EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}

TEST_F(StorageDataFolderTest, AFolderThatCannotBeMadeGivesNothingAndNamesTheObstacle) {
  const fs::path plainFile = temp_.path() / "plain-file";
  std::ofstream(plainFile) << "keep me";

  EXPECT_EQ(DataFolder::Resolve(plainFile), std::nullopt);
  // Here the file is the parent, not the target. Both calls must fail, and the 7 bytes of "keep
  // me" must survive.
  EXPECT_EQ(DataFolder::Resolve(plainFile / "data"), std::nullopt);
  EXPECT_GE(Debug::CountErrors(), 2u);
  EXPECT_TRUE(Debug::Contains(plainFile.string() + " is not a folder"));
  EXPECT_EQ(fs::file_size(plainFile), 7u);
}

}  // namespace
}  // namespace tumble
