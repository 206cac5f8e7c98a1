#pragma once

#include <optional>
#include <string_view>

#include "platform/system/SystemLanguage.h"

namespace tumble {

// Reads the user's language from POSIX locale names and ISO 639-1 codes.
class LocaleLanguage {
 public:
  // "ru_RU.UTF-8", "pt-BR", "zh_Hant", "de_DE@euro", "ru": the language part, with Chinese split
  // by script or region. "C", "POSIX", empty and unknown codes give Unknown.
  static SystemLanguage FromLocale(std::string_view locale);

  // A --language value: a locale or ISO code as above, or an enumeration name in any case
  // ("Russian"). nullopt when it names no language at all.
  static std::optional<SystemLanguage> FromCode(std::string_view code);

  // LC_ALL, else LC_MESSAGES, else LANG (the first one set and not empty), as POSIX orders them.
  // As GNU gettext does, the first entry of LANGUAGE comes before them when it names a known
  // language and the locale is not C or POSIX.
  static SystemLanguage FromEnvironment();
};

}  // namespace tumble
