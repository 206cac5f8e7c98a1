#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/reflect/TypeBuilder.h"

namespace tumble {

// What the house ad networks were told and have shown, for the inspector and --watch:
// put it beside the game's ad controller. It reads the house SDKs, whichever SDK the game
// is bound to.
class AdNetworkStatus : public Component {
 public:
  static void Reflect(TypeBuilder<AdNetworkStatus>& t);

 private:
  std::string ConsentType() const;
  bool ConsentGranted() const;
  // Milliseconds since 1970 as text: the number is past the inspector's integers.
  std::string ConsentTimestamp() const;
  int InterstitialsCreated() const;
  int InterstitialsShown() const;
  std::string VideoMetaData() const;
  bool VideoReady() const;
  int VideosShown() const;
};

}  // namespace tumble
