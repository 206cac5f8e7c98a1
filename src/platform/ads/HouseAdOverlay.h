#pragma once

#include <functional>

#include "platform/ads/HouseAdCreative.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

class Image;
class Scene;
class Text;

// A house advert on screen: a full-screen canvas above every other, drawn from its
// creative, which holds back the pointer from everything under it. Its close control
// appears after closeDelay game seconds (for the video card: once the card has played),
// with a countdown until then. Pressing it, or the automatic close of a headless run,
// removes the overlay and calls onClosed once. The overlay survives scene changes, so an
// advert shown just before one still closes.
class HouseAdOverlay : public Component {
 public:
  // The canvas order of adverts: above every screen of the game.
  static constexpr int kSortOrder = 30000;

  float closeDelay = 3.0f;
  // Closes by itself this many seconds after the close control appeared; negative: never.
  float autoCloseAfter = -1.0f;
  std::function<void()> onClosed;

  // Builds the overlay in the scene and returns it, shown.
  static HouseAdOverlay& Show(Scene& scene, const HouseAdCreative& creative, SystemLanguage language);

  void Update() override;
  // The close control's operation.
  void Close();

  bool closable() const { return closable_; }

  static void Reflect(TypeBuilder<HouseAdOverlay>& t);

 private:
  float shownFor_ = 0.0f;
  bool closable_ = false;
  bool closed_ = false;
  Ref<GameObject> closeControl_;
  Ref<GameObject> countdown_;
  Ref<Text> countdownLabel_;
  // The video card's playing bar; unset on other cards.
  Ref<Image> progress_;
};

}  // namespace tumble
