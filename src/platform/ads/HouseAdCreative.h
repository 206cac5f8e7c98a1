#pragma once

#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/system/SystemLanguage.h"

namespace tumble {

// One of the game's own adverts: a skin to try on or a mode to play, in both languages.
struct HouseAdCreative {
  // What the card's art shows.
  enum class Art { Skin, Mode, Video };

  Art art = Art::Skin;
  std::string titleEnglish;
  std::string titleRussian;
  std::string bodyEnglish;
  std::string bodyRussian;
  Color background;
  Color accent;
  // The clip a video advert plays, under the assets folder; empty for the others.
  std::string clip;

  const std::string& Title(SystemLanguage language) const;
  const std::string& Body(SystemLanguage language) const;

  // The interstitials the house network takes turns with.
  static std::vector<HouseAdCreative> Interstitials();
  // The card of the video placement.
  static HouseAdCreative Trailer();
};

}  // namespace tumble
