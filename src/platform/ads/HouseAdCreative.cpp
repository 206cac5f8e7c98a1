/*
 * Holds the wording and colours of the built-in adverts and picks the text by language. Russian
 * gets the Russian strings and every other language falls back to English. The interstitial cards
 * leave their clip empty, while the trailer names one, which is what makes the overlay create a
 * video player.
 */
#include "platform/ads/HouseAdCreative.h"

namespace tumble {

const std::string& HouseAdCreative::Title(SystemLanguage language) const {
  return language == SystemLanguage::Russian ? titleRussian : titleEnglish;
}

const std::string& HouseAdCreative::Body(SystemLanguage language) const {
  return language == SystemLanguage::Russian ? bodyRussian : bodyEnglish;
}

std::vector<HouseAdCreative> HouseAdCreative::Interstitials() {
  // The values follow the field order of the struct: English title, Russian title, English body,
  // Russian body, then background before accent. Reordering fields of the same type there would
  // swap them here without a compile error.
  return {
      {Art::Skin, "New skin: Lava", "Новый скин: Лава", "Try it on in the shop, it's free!",
       "Примерь его в магазине, это бесплатно!", {0.16f, 0.07f, 0.06f, 1.0f}, {1.0f, 0.42f, 0.12f, 1.0f}, ""},
      {Art::Mode, "Runner mode", "Режим «Бегун»", "Dodge cubes, beams and lollipops. How far can you run?",
       "Уворачивайся от кубов, балок и леденцов. Как далеко ты убежишь?", {0.05f, 0.10f, 0.20f, 1.0f},
       {0.25f, 0.75f, 1.0f, 1.0f}, ""},
      {Art::Skin, "New skin: Mint", "Новый скин: Мята", "Fresh colours for your wobbly hero. Find it in the shop.",
       "Свежие цвета для твоего шатающегося героя. Ищи в магазине.", {0.04f, 0.15f, 0.12f, 1.0f},
       {0.35f, 0.95f, 0.7f, 1.0f}, ""},
      {Art::Mode, "Arena", "Арена", "Grab, punch and push them off the platform!",
       "Хватай, бей и сталкивай их с платформы!", {0.15f, 0.06f, 0.18f, 1.0f}, {0.95f, 0.4f, 0.85f, 1.0f}, ""},
  };
}

HouseAdCreative HouseAdCreative::Trailer() {
  return {Art::Video, "Tumble: the trailer", "Tumble: трейлер", "New modes and skins are on their way",
          "Скоро новые режимы и скины", {0.02f, 0.02f, 0.03f, 1.0f}, {1.0f, 0.85f, 0.2f, 1.0f},
          "videos/rings.mp4"};
}

}  // namespace tumble
