/*
 * Checks the tables and parsing that turn text into a SystemLanguage. FromLocale reads locale
 * names and answers Unknown for what it does not recognise, while FromCode also takes enumeration
 * names and answers with no value instead. The last test ties the names to the numeric values of
 * the enumeration, on which the loops here rely by counting up to Unknown.
 */
#include "platform/system/LocaleLanguage.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace tumble {
namespace {

using L = SystemLanguage;

TEST(SystemLocaleLanguageTest, ReadsTheLanguageOfALocaleName) {
  // Letter case is ignored, "-" works like "_", and what follows "." or "@" does not change the
  // language. For Chinese the script beats the region: zh-Hant-CN is traditional and zh-Hans-HK
  // simplified, while zh_US, with neither a script nor a known region, stays plain Chinese. "e"
  // and "eng" show that the whole code must match, not a part of it.
  const std::pair<const char*, SystemLanguage> cases[] = {
      {"ru_RU.UTF-8", L::Russian},
      {"en_US", L::English},
      {"en_GB.UTF-8", L::English},
      {"EN_us", L::English},
      {"pt_BR", L::Portuguese},
      {"pt-BR", L::Portuguese},
      {"de_DE@euro", L::German},
      {"de_DE.ISO-8859-15@euro", L::German},
      {"sr_RS@latin", L::SerboCroatian},
      {"nb_NO.UTF-8", L::Norwegian},
      {"iw_IL", L::Hebrew},
      {"zh_CN.UTF-8", L::ChineseSimplified},
      {"zh_SG", L::ChineseSimplified},
      {"zh_Hans", L::ChineseSimplified},
      {"zh-Hans", L::ChineseSimplified},
      {"zh-Hans-HK", L::ChineseSimplified},
      {"zh_TW.Big5", L::ChineseTraditional},
      {"zh_HK", L::ChineseTraditional},
      {"zh_MO", L::ChineseTraditional},
      {"zh_Hant", L::ChineseTraditional},
      {"zh-Hant-CN", L::ChineseTraditional},
      {"zh", L::Chinese},
      {"zh.UTF-8", L::Chinese},
      {"zh_US", L::Chinese},
      {"C", L::Unknown},
      {"C.UTF-8", L::Unknown},
      {"POSIX", L::Unknown},
      {"", L::Unknown},
      {"xx_YY.UTF-8", L::Unknown},
      {"klingon", L::Unknown},
      {"_", L::Unknown},
      {"e", L::Unknown},
      {"eng", L::Unknown},
  };
  for (const auto& [locale, expected] : cases) {
    EXPECT_EQ(LocaleLanguage::FromLocale(locale), expected) << "\"" << locale << "\"";
  }
}

TEST(SystemLocaleLanguageTest, EveryLanguageHasItsIsoCodes) {
  // A string may hold several codes separated by spaces, such as "he iw", where old and new codes
  // lead to the same language.
  const std::pair<const char*, SystemLanguage> cases[] = {
      {"af", L::Afrikaans},  {"ar", L::Arabic},        {"eu", L::Basque},    {"be", L::Belarusian},
      {"bg", L::Bulgarian},  {"ca", L::Catalan},       {"zh", L::Chinese},   {"cs", L::Czech},
      {"da", L::Danish},     {"nl", L::Dutch},         {"en", L::English},   {"et", L::Estonian},
      {"fo", L::Faroese},    {"fi", L::Finnish},       {"fr", L::French},    {"de", L::German},
      {"el", L::Greek},      {"he iw", L::Hebrew},     {"hu", L::Hungarian}, {"is", L::Icelandic},
      {"id in", L::Indonesian}, {"it", L::Italian},    {"ja", L::Japanese},  {"ko", L::Korean},
      {"lv", L::Latvian},    {"lt", L::Lithuanian},    {"no nb nn", L::Norwegian}, {"pl", L::Polish},
      {"pt", L::Portuguese}, {"ro", L::Romanian},      {"ru", L::Russian},   {"sh sr hr bs", L::SerboCroatian},
      {"sk", L::Slovak},     {"sl", L::Slovenian},     {"es", L::Spanish},   {"sv", L::Swedish},
      {"th", L::Thai},       {"tr", L::Turkish},       {"uk", L::Ukrainian}, {"vi", L::Vietnamese},
      {"zh_CN", L::ChineseSimplified}, {"zh_TW", L::ChineseTraditional}, {"hi", L::Hindi},
  };
  std::set<SystemLanguage> reached;
  for (const auto& [codes, expected] : cases) {
    std::istringstream words(codes);
    for (std::string code; words >> code;) {
      EXPECT_EQ(LocaleLanguage::FromLocale(code), expected) << code;
      // An unknown region must not change the result. For "zh_CN" this gives "zh_CN_XX.UTF-8",
      // where the first region still has to count.
      EXPECT_EQ(LocaleLanguage::FromLocale(code + "_XX.UTF-8"), expected) << code;
      // Stores the actual result, not the expected one, so the loop below measures what FromLocale
      // can really return.
      reached.insert(LocaleLanguage::FromLocale(code));
    }
  }
  // Relies on Unknown being the last value: 0 to 42 must all have been reached, so a language
  // added before it without a row above fails here by name.
  for (int i = 0; i < static_cast<int>(L::Unknown); ++i) {
    EXPECT_TRUE(reached.contains(static_cast<SystemLanguage>(i))) << SystemLanguageName(static_cast<SystemLanguage>(i));
  }
}

TEST(SystemLocaleLanguageTest, LanguageOptionTakesCodesAndEnumerationNames) {
  // Unknown and no value are different answers: "C" and "Unknown" are valid choices of Unknown,
  // while "klingon" is not valid at all. "Russia" shows that the beginning of a name is not
  // enough.
  const std::pair<const char*, std::optional<SystemLanguage>> cases[] = {
      {"ru", L::Russian},
      {"en", L::English},
      {"zh_CN", L::ChineseSimplified},
      {"zh_TW", L::ChineseTraditional},
      {"pt_BR.UTF-8", L::Portuguese},
      {"Russian", L::Russian},
      {"russian", L::Russian},
      {"SerboCroatian", L::SerboCroatian},
      {"ChineseTraditional", L::ChineseTraditional},
      {"Unknown", L::Unknown},
      {"C", L::Unknown},
      {"klingon", std::nullopt},
      {"Russia", std::nullopt},
      {"xx", std::nullopt},
  };
  for (const auto& [code, expected] : cases) {
    EXPECT_EQ(LocaleLanguage::FromCode(code), expected) << "\"" << code << "\"";
  }
}

TEST(SystemLanguageTest, NamesAndValuesRoundTripInThePlatformOrder) {
  // Unlike the loop above, this one includes Unknown itself, so 44 values make the round trip.
  for (int i = 0; i <= static_cast<int>(L::Unknown); ++i) {
    const auto language = static_cast<SystemLanguage>(i);
    const char* name = SystemLanguageName(language);
    EXPECT_EQ(SystemLanguageFromName(name), language) << name;
    // Names go through FromCode too, which proves that none of them is mistaken for a locale code
    // of another language.
    EXPECT_EQ(LocaleLanguage::FromCode(name), language) << name;
  }
  // The name lookup is strict about case; it is FromCode that accepts "russian".
  EXPECT_EQ(SystemLanguageFromName("russian"), std::nullopt);
  EXPECT_STREQ(SystemLanguageName(L::Afrikaans), "Afrikaans");
  EXPECT_STREQ(SystemLanguageName(L::English), "English");
  // These numbers are fixed points: a value inserted or removed before one of them shifts it and
  // fails here, which the round trip above would not notice.
  EXPECT_EQ(static_cast<int>(L::English), 10);
  EXPECT_EQ(static_cast<int>(L::Vietnamese), 39);
  EXPECT_EQ(static_cast<int>(L::ChineseSimplified), 40);
  EXPECT_EQ(static_cast<int>(L::Unknown), 43);
}

}  // namespace
}  // namespace tumble
