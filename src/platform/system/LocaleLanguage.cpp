/*
 * Turns locale strings, language codes and enumeration names into a SystemLanguage. Parse does the
 * shared work: it drops the codeset and modifier, splits the rest into lower-case subtags and
 * looks the first one up in a table, with Chinese refined by the remaining subtags.
 * FromEnvironment picks the locale from the environment variables and lets LANGUAGE override it.
 */
#include "platform/system/LocaleLanguage.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tumble {

namespace {

using L = SystemLanguage;

// Codes must be lower case, since Parse lowers its input before comparing. Several codes may share
// a language: iw and in are the older codes for he and id.
constexpr std::pair<std::string_view, SystemLanguage> kIsoCodes[] = {
    {"af", L::Afrikaans},     {"ar", L::Arabic},     {"eu", L::Basque},        {"be", L::Belarusian},
    {"bg", L::Bulgarian},     {"ca", L::Catalan},    {"zh", L::Chinese},       {"cs", L::Czech},
    {"da", L::Danish},        {"nl", L::Dutch},      {"en", L::English},       {"et", L::Estonian},
    {"fo", L::Faroese},       {"fi", L::Finnish},    {"fr", L::French},        {"de", L::German},
    {"el", L::Greek},         {"he", L::Hebrew},     {"iw", L::Hebrew},        {"hu", L::Hungarian},
    {"is", L::Icelandic},     {"id", L::Indonesian}, {"in", L::Indonesian},    {"it", L::Italian},
    {"ja", L::Japanese},      {"ko", L::Korean},     {"lv", L::Latvian},       {"lt", L::Lithuanian},
    {"no", L::Norwegian},     {"nb", L::Norwegian},  {"nn", L::Norwegian},     {"pl", L::Polish},
    {"pt", L::Portuguese},    {"ro", L::Romanian},   {"ru", L::Russian},       {"sh", L::SerboCroatian},
    {"sr", L::SerboCroatian}, {"hr", L::SerboCroatian}, {"bs", L::SerboCroatian}, {"sk", L::Slovak},
    {"sl", L::Slovenian},     {"es", L::Spanish},    {"sv", L::Swedish},       {"th", L::Thai},
    {"tr", L::Turkish},       {"uk", L::Ukrainian},  {"vi", L::Vietnamese},    {"hi", L::Hindi},
};

// Changes ASCII letters only, so the result does not depend on the process's own locale.
std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

// An unset variable and an empty one look the same to callers. The view points at the
// environment's own memory, so it must not be kept across a change to that variable.
std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// language[_territory][.codeset][@modifier], or the BCP 47 style with '-' and a script subtag.
std::string_view WithoutCodesetAndModifier(std::string_view locale) {
  // With neither mark present, find_first_of gives npos and substr keeps the whole string.
  // de_DE.UTF-8@euro becomes de_DE.
  return locale.substr(0, locale.find_first_of(".@"));
}

bool IsCLocale(std::string_view locale) {
  const std::string_view base = WithoutCodesetAndModifier(locale);
  return base.empty() || base == "C" || base == "POSIX";
}

// Expects lower-case subtags without the language itself. The scripts get a full pass of their
// own, so one wins wherever it stands.
SystemLanguage ChineseVariant(const std::vector<std::string>& subtags) {
  // A script says more than a region: zh_Hant_CN is still written in traditional characters.
  for (const std::string& tag : subtags) {
    if (tag == "hans") return L::ChineseSimplified;
    if (tag == "hant") return L::ChineseTraditional;
  }
  for (const std::string& tag : subtags) {
    if (tag == "cn" || tag == "sg") return L::ChineseSimplified;
    if (tag == "tw" || tag == "hk" || tag == "mo") return L::ChineseTraditional;
  }
  return L::Chinese;
}

// nullopt for a code that names no language; Unknown for the C locale, which names "none".
std::optional<SystemLanguage> Parse(std::string_view locale) {
  if (IsCLocale(locale)) return L::Unknown;
  const std::string_view base = WithoutCodesetAndModifier(locale);
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The base is not empty here, so parts gets at least one entry. Capping end at the size matters:
  // npos + 1 would wrap to 0 and the loop would never finish. zh-Hant_TW gives zh, hant, tw.
  while (start <= base.size()) {
    const std::size_t end = std::min(base.find_first_of("_-", start), base.size());
    parts.push_back(Lower(base.substr(start, end - start)));
    start = end + 1;
  }
  const std::string& language = parts.front();
  for (const auto& [code, value] : kIsoCodes) {
    if (code != language) continue;
    if (value == L::Chinese) return ChineseVariant({parts.begin() + 1, parts.end()});
    return value;
  }
  return std::nullopt;
}

}  // namespace

SystemLanguage LocaleLanguage::FromLocale(std::string_view locale) { return Parse(locale).value_or(L::Unknown); }

std::optional<SystemLanguage> LocaleLanguage::FromCode(std::string_view code) {
  const std::string lower = Lower(code);
  // Names are compared whole and without regard to case before the text is tried as a code or
  // locale.
  for (const char* name : EnumNames<SystemLanguage>::names) {
    if (Lower(name) == lower) return SystemLanguageFromName(name);
  }
  return Parse(code);
}

SystemLanguage LocaleLanguage::FromEnvironment() {
  std::string_view locale;
  // The first non-empty variable decides, even if its language turns out not to be in the table.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = Environment(name);
    if (!locale.empty()) break;
  }
  // Must come before LANGUAGE is read: a C locale, or none at all, makes that list count for
  // nothing.
  if (IsCLocale(locale)) return L::Unknown;
  const std::string_view languages = Environment("LANGUAGE");
  // Only the first entry of the colon-separated list is tried. With LANGUAGE=eo:fr and
  // LANG=en_US.UTF-8, eo is not in the table, so the result is English, not French.
  const SystemLanguage first = FromLocale(languages.substr(0, languages.find(':')));
  return first != L::Unknown ? first : FromLocale(locale);
}

}  // namespace tumble
