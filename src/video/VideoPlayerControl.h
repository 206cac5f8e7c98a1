#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/List.h"
#include "platform/core/Ref.h"
#include "platform/media/VideoPlayer.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// The video screen: one video out of a list of addresses, shown behind a loading screen
// until the player knows its frames. It sits on the video view and shows and hides that
// object; the list's buttons call ToVideoShowing with their index, the back control
// ToStartScreen. When playback starts and how play and pause swap is the player's
// settings and the buttons' wiring in scene data.
class VideoPlayerControl : public Component {
 private:
  Ref<VideoPlayer> videoPlayer;
  bool isVideoCached = false;

 public:
  Ref<GameObject> startImage;
  Ref<GameObject> screenLoadVideo;
  List<std::string> refsAll;
  Ref<GameObject> playButton;
  Ref<GameObject> pauseButton;

  void ToVideoShowing(int howRef);
  void ToStartScreen();

  void Update() override;

  static void Reflect(TypeBuilder<VideoPlayerControl>& t);
};

}  // namespace tumble
