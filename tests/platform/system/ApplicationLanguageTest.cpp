/*
 * Checks how Application::systemLanguage chooses a language from an override or, without one, from
 * the locale variables. The override is state of the whole process, so the fixture clears it
 * before and after each test, and it unsets the variables so that the machine's own locale cannot
 * decide a result. Log entries are checked to see that valid options stay silent and an unknown
 * one is reported.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Debug.h"
#include "platform/system/Application.h"
#include "platform/system/ScopedEnvironment.h"

namespace tumble {
namespace {

using L = SystemLanguage;

class SystemApplicationLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::SetLanguageOverride(std::nullopt);
    Debug::ClearCapture();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"}) environment_.Set(name, nullptr);
  }
  void TearDown() override { Application::SetLanguageOverride(std::nullopt); }

  ScopedEnvironment environment_;
};

TEST_F(SystemApplicationLanguageTest, LocaleVariablesApplyInPosixOrder) {
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    SystemLanguage expected;
  };
  // The first non-empty value of LC_ALL, LC_MESSAGES and LANG is the locale, and later ones are
  // not tried even if it names no language: LC_ALL=C with a Russian LANG gives Unknown. In "xx:fr"
  // only xx is looked up, so the German locale decides. LANGUAGE alone gives Unknown, because no
  // locale at all counts as C.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, L::Unknown},
      {nullptr, nullptr, nullptr, "pt_BR.UTF-8", L::Portuguese},
      {nullptr, "ru_RU.UTF-8", nullptr, "en_US.UTF-8", L::Russian},
      {nullptr, "ru_RU.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", L::Russian},
      {nullptr, nullptr, "de_DE.UTF-8", "en_US.UTF-8", L::German},
      {nullptr, "", "", "en_US.UTF-8", L::English},
      {nullptr, "C", nullptr, "ru_RU.UTF-8", L::Unknown},
      {nullptr, nullptr, "POSIX", "ru_RU.UTF-8", L::Unknown},
      {nullptr, nullptr, nullptr, "xx_YY", L::Unknown},
      // LANGUAGE's first entry leads, as in gettext, but never under the C locale.
      {"fr:en", nullptr, nullptr, "en_US.UTF-8", L::French},
      {"zh_TW:zh", "ja_JP.UTF-8", nullptr, nullptr, L::ChineseTraditional},
      {"xx:fr", nullptr, nullptr, "de_DE.UTF-8", L::German},
      {"", nullptr, nullptr, "de_DE.UTF-8", L::German},
      {"fr", nullptr, nullptr, nullptr, L::Unknown},
      {"fr", "C.UTF-8", nullptr, "de_DE.UTF-8", L::Unknown},
  };
  for (const Case& c : cases) {
    // Tells an unset variable from an empty one, as both occur in the rows.
    const auto shown = [](const char* v) { return v != nullptr ? "\"" + std::string(v) + "\"" : std::string("unset"); };
    SCOPED_TRACE("LANGUAGE=" + shown(c.language) + " LC_ALL=" + shown(c.lcAll) + " LC_MESSAGES=" +
                 shown(c.lcMessages) + " LANG=" + shown(c.lang));
    // All four are set in each row, with null for unset, so no value is left over from the row
    // before.
    environment_.Set("LANGUAGE", c.language);
    environment_.Set("LC_ALL", c.lcAll);
    environment_.Set("LC_MESSAGES", c.lcMessages);
    environment_.Set("LANG", c.lang);
    EXPECT_EQ(Application::systemLanguage(), c.expected);
  }
}

TEST_F(SystemApplicationLanguageTest, OtherLocaleCategoriesDoNotChooseTheLanguage) {
  // A Russian LC_CTYPE must lose to an English LANG, although LC_ALL and LC_MESSAGES would both
  // beat it.
  environment_.Set("LC_CTYPE", "ru_RU.UTF-8");
  environment_.Set("LANG", "en_US.UTF-8");
  EXPECT_EQ(Application::systemLanguage(), L::English);
}

TEST_F(SystemApplicationLanguageTest, TheLanguageOptionBeatsTheLocaleUntilCleared) {
  environment_.Set("LC_ALL", "en_US.UTF-8");

  Application::SetLanguageOverride("ru");
  EXPECT_EQ(Application::systemLanguage(), L::Russian);
  // The option takes enumeration names as well as locale codes.
  Application::SetLanguageOverride("ChineseTraditional");
  EXPECT_EQ(Application::systemLanguage(), L::ChineseTraditional);
  EXPECT_TRUE(Debug::Captured().empty());

  Application::SetLanguageOverride(std::nullopt);
  EXPECT_EQ(Application::systemLanguage(), L::English);
}

TEST_F(SystemApplicationLanguageTest, AnUnknownLanguageOptionWarnsOnceAndGivesUnknown) {
  // An English locale is present, so Unknown below shows that a bad option does not fall back to
  // it.
  environment_.Set("LANG", "en_US.UTF-8");

  Application::SetLanguageOverride("klingon");
  EXPECT_EQ(Application::systemLanguage(), L::Unknown);
  // The second read is there for the log: two reads may leave one warning between them.
  EXPECT_EQ(Application::systemLanguage(), L::Unknown);

  ASSERT_EQ(Debug::Captured().size(), 1u);
  EXPECT_EQ(Debug::Captured()[0].level, LogLevel::Warning);
  EXPECT_TRUE(Debug::Contains("\"klingon\""));
}

}  // namespace
}  // namespace tumble
