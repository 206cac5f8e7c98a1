#pragma once

#include <string>

#include "platform/ads/AdMetaData.h"

namespace tumble {

// The video ad network, as the game calls it. Main thread only.
class VideoAdSdk {
 public:
  virtual ~VideoAdSdk() = default;

  // The house video ads bundled with the game unless Use bound another.
  static VideoAdSdk& Instance();
  // Binds an SDK the caller owns (a test's recording double); nullptr restores the house ads.
  static void Use(VideoAdSdk* sdk);

  // Entries of a category replace the ones given before under the same keys.
  virtual void SetMetaData(const AdMetaData& metaData) = 0;
  virtual bool IsReady(const std::string& placement) = 0;
  // Shows the placement's video if it is ready; reports nothing back.
  virtual void Show(const std::string& placement) = 0;
};

}  // namespace tumble
