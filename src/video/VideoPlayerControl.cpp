/*
 * Points the player at a chosen address and swaps the start image for the video view with its
 * loading screen. Update then polls the frame count and takes the loading screen away once the
 * count is no longer 0; isVideoCached makes that happen once per choice. ToStartScreen swaps back
 * to the start image.
 */
#include "video/VideoPlayerControl.h"

#include "platform/core/ScriptError.h"

namespace tumble {

void VideoPlayerControl::ToVideoShowing(int howRef) {
  // A negative index would wrap round as an unsigned one; say what it was.
  if (howRef < 0) {
    throw ScriptError("index " + std::to_string(howRef) + " is outside 'refsAll' of " +
                      std::to_string(refsAll.Count()) + " entries");
  }
  // The address is looked up before any object is switched, so a negative index leaves the screen
  // as it was.
  const std::string& address = refsAll[static_cast<size_t>(howRef)];
  videoPlayer->url = address;
  startImage->SetActive(false);
  screenLoadVideo->SetActive(true);
  // Cleared before the object is activated, so Update looks for frames again after each choice.
  isVideoCached = false;
  gameObject().SetActive(true);
  playButton->SetActive(false);
  pauseButton->SetActive(true);
}

void VideoPlayerControl::Update() {
  if (!isVideoCached && videoPlayer->frameCount() != 0) {
    isVideoCached = true;
    screenLoadVideo->SetActive(false);
  }
}

void VideoPlayerControl::ToStartScreen() {
  startImage->SetActive(true);
  gameObject().SetActive(false);
}

void VideoPlayerControl::Reflect(TypeBuilder<VideoPlayerControl>& t) {
  t.Field("videoPlayer", &VideoPlayerControl::videoPlayer);
  t.State("isVideoCached", &VideoPlayerControl::isVideoCached);
  t.Field("startImage", &VideoPlayerControl::startImage)
      .Field("screenLoadVideo", &VideoPlayerControl::screenLoadVideo)
      .Field("refsAll", &VideoPlayerControl::refsAll)
      .Field("playButton", &VideoPlayerControl::playButton)
      .Field("pauseButton", &VideoPlayerControl::pauseButton);
  t.Operation("ToVideoShowing", &VideoPlayerControl::ToVideoShowing).Operation("ToStartScreen", &VideoPlayerControl::ToStartScreen);
}

}  // namespace tumble
