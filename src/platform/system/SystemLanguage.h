/*
 * Defines the language values and a parallel table of their names, joined only by position: a
 * value's number is its index in the table. Lookups in both directions rely on that, one by
 * indexing and the other by a linear search. Everything here is constexpr, so both work at compile
 * time too.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace tumble {

// The platform's system languages; the order is the platform's and must not change.
enum class SystemLanguage {
  Afrikaans,
  Arabic,
  Basque,
  Belarusian,
  Bulgarian,
  Catalan,
  Chinese,
  Czech,
  Danish,
  Dutch,
  English,
  Estonian,
  Faroese,
  Finnish,
  French,
  German,
  Greek,
  Hebrew,
  Hungarian,
  Icelandic,
  Indonesian,
  Italian,
  Japanese,
  Korean,
  Latvian,
  Lithuanian,
  Norwegian,
  Polish,
  Portuguese,
  Romanian,
  Russian,
  SerboCroatian,
  Slovak,
  Slovenian,
  Spanish,
  Swedish,
  Thai,
  Turkish,
  Ukrainian,
  Vietnamese,
  ChineseSimplified,
  ChineseTraditional,
  Hindi,
  // Stays last: the static_assert below takes its value, 43, plus one as the number of names, 44.
  Unknown,
};

template <class E>
struct EnumNames;

// Entries follow the enumeration's order exactly. The static_assert compares only the counts, so
// two swapped names would still compile and give wrong names.
template <>
struct EnumNames<SystemLanguage> {
  static constexpr const char* names[] = {
      "Afrikaans", "Arabic",     "Basque",     "Belarusian", "Bulgarian",         "Catalan",
      "Chinese",   "Czech",      "Danish",     "Dutch",      "English",           "Estonian",
      "Faroese",   "Finnish",    "French",     "German",     "Greek",             "Hebrew",
      "Hungarian", "Icelandic",  "Indonesian", "Italian",    "Japanese",          "Korean",
      "Latvian",   "Lithuanian", "Norwegian",  "Polish",     "Portuguese",        "Romanian",
      "Russian",   "SerboCroatian", "Slovak",  "Slovenian",  "Spanish",           "Swedish",
      "Thai",      "Turkish",    "Ukrainian",  "Vietnamese", "ChineseSimplified", "ChineseTraditional",
      "Hindi",     "Unknown",
  };
};

static_assert(std::size(EnumNames<SystemLanguage>::names) == static_cast<std::size_t>(SystemLanguage::Unknown) + 1,
              "one name per SystemLanguage value");

constexpr const char* SystemLanguageName(SystemLanguage language) {
  // language must be one of the enumerators, as the index is not checked.
  return EnumNames<SystemLanguage>::names[static_cast<std::size_t>(language)];
}

// Exact enumeration names only ("Russian"); LocaleLanguage reads codes and any case.
constexpr std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(EnumNames<SystemLanguage>::names); ++i) {
    // "Russian" matches at index 30 and gives Russian; "russian" matches nothing. "Unknown" is a
    // name as well, so it gives Unknown rather than nullopt.
    if (name == EnumNames<SystemLanguage>::names[i]) return static_cast<SystemLanguage>(i);
  }
  return std::nullopt;
}

}  // namespace tumble
