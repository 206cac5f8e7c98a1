#pragma once

#include <map>
#include <string>

#include "platform/ads/VideoAdSdk.h"

namespace tumble {

// The video network bundled with the game: one placement, "video", whose advert is the
// game's own trailer (a HouseAdOverlay playing a bundled clip for HouseAdSettings'
// videoSeconds).
// It is ready at start, not while it shows, and again videoReloadSeconds of game time after
// it closed. Main thread only.
class HouseVideoAdSdk final : public VideoAdSdk {
 public:
  static constexpr const char* kPlacement = "video";

  static HouseVideoAdSdk& Instance();

  void SetMetaData(const AdMetaData& metaData) override;
  bool IsReady(const std::string& placement) override;
  void Show(const std::string& placement) override;

  // Every entry handed over so far, as "category.key=value" joined by ", ".
  std::string MetaDataText() const;
  int videosShown() const { return videosShown_; }
  bool showing() const { return showing_; }
  // Back to the state of a new run: no metadata, ready, nothing shown. For tests.
  void Reset();

 private:
  HouseVideoAdSdk() = default;
  void Closed();

  std::map<std::string, std::map<std::string, std::string>> metaData_;
  int videosShown_ = 0;
  bool showing_ = false;
  bool everClosed_ = false;
  double closedAt_ = 0.0;
};

}  // namespace tumble
