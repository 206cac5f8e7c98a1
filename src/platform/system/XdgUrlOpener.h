#pragma once

#include <string>

#include "platform/system/UrlOpener.h"

namespace tumble {

// Opens addresses in the desktop's browser through xdg-open, started without a shell so the
// address reaches it as one argument, whatever it contains.
class XdgUrlOpener final : public UrlOpener {
 public:
  static constexpr const char* kDefaultProgram = "xdg-open";

  // program is looked up on PATH; tests point it at a stand-in.
  explicit XdgUrlOpener(std::string program = kDefaultProgram);

  // Refuses (and logs) anything WebAddress refuses. Returns once the program has started;
  // a background thread reaps it, so the game never waits and no zombie is left.
  bool Open(const std::string& address) override;

 private:
  std::string program_;
};

}  // namespace tumble
